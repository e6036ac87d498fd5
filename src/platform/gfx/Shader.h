#pragma once
// Shader programs in the OpenGL ES shading language (version 1.00) and the shader objects that
// props draw with.
//
// Vertices reach every program already transformed to clip space, through three attributes bound
// by name: "position" (vec4), "uv" (vec2) and "color" (vec4, premultiplied by its alpha). A
// program declares its samplers with the texture unit each reads, counted from 1 (unit 1 is a
// deck's first texture, unit 2 its second, ...).
//
// A Shader is a program plus its own uniform values, so several shader objects may share one
// compiled program (each wrap shader keeps its own parameters). A shader may carry a variant
// for text boxes in `text`. Programs compile on first use (the GL context may come later than
// the program); compile() forces it and reports the outcome.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Object.h"

namespace kelmora::platform::gfx {

class ShaderProgram;
using ShaderProgramPtr = std::shared_ptr<ShaderProgram>;

class ShaderProgram : public Object {
  KEL_CLASS(ShaderProgram, "kelmora.platform.gfx.ShaderProgram", Object)
 public:
  ShaderProgram(std::string vertexSource, std::string fragmentSource, std::string name = {});
  ~ShaderProgram() override;

  // The vertex stage that every program of the framework shares: position through unchanged,
  // "uvVarying" (medium precision) and "colorVarying" (low precision) to the fragment stage.
  static const char* standardVertexSource();

  // Sampler uniform `name` reads texture unit `unit` (from 1).
  ShaderProgram& declareSampler(const std::string& name, int unit);
  const std::map<std::string, int>& samplers() const { return samplers_; }

  // Compiles and links now; false (with the log in error()) when it fails. Needs the context.
  bool compile();
  bool isCompiled() const { return program_ != 0; }
  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }
  const std::string& name() const { return name_; }
  const std::string& vertexSource() const { return vertex_; }
  const std::string& fragmentSource() const { return fragment_; }

  // GL program id, compiling on first use; 0 when it cannot compile.
  unsigned glId();
  // Uniform location, -1 when the program has none of that name.
  int location(const std::string& uniform);

 private:
  std::string vertex_;
  std::string fragment_;
  std::string name_;
  std::map<std::string, int> samplers_;
  std::map<std::string, int> locations_;
  unsigned program_ = 0;
  bool failed_ = false;
  std::string error_;
};

class Shader;
using ShaderPtr = std::shared_ptr<Shader>;

class Shader : public Object {
  KEL_CLASS(Shader, "kelmora.platform.gfx.Shader", Object)
 public:
  explicit Shader(ShaderProgramPtr program = nullptr) : program_(std::move(program)) {}

  void setProgram(ShaderProgramPtr p) { program_ = std::move(p); }
  const ShaderProgramPtr& program() const { return program_; }

  // Float uniforms of one to four components, and integer uniforms.
  void setUniform(const std::string& name, float x) { set(name, {x}); }
  void setUniform(const std::string& name, float x, float y) { set(name, {x, y}); }
  void setUniform(const std::string& name, float x, float y, float z) { set(name, {x, y, z}); }
  void setUniform(const std::string& name, float x, float y, float z, float w) { set(name, {x, y, z, w}); }
  void setUniformInt(const std::string& name, int v);
  // The values last set for a uniform (empty when never set).
  std::vector<float> uniform(const std::string& name) const;

  // The variant text boxes use, when this shader has one.
  ShaderPtr text;

  // Binds the program and loads the uniform values (renderer side). False when it cannot compile.
  bool apply();

 private:
  void set(const std::string& name, std::vector<float> v);
  ShaderProgramPtr program_;
  std::map<std::string, std::vector<float>> floats_;
  std::map<std::string, int> ints_;
};

}  // namespace kelmora::platform::gfx
