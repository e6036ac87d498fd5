/*
 * Builds GL programs from two source strings on first use and loads a shader object's own uniform
 * values into them. Shader::apply asks its program for the id, which compiles it if needed; a
 * failed build is remembered, so later calls return at once without another attempt or log entry.
 * Locations are kept with the program and values with the Shader, so each apply loads its values
 * again over those of another shader sharing the program.
 */
#include "platform/gfx/Shader.h"

#include <GLES2/gl2.h>

#include "platform/core/CoreLog.h"
#include "platform/gfx/Window.h"

namespace kelmora::platform::gfx {

namespace {
constexpr const char* kLog = "kelmora.platform.gfx";

// Returns 0 on failure, after deleting the shader object; GL never gives 0 to a real one. The log
// is appended to `error`, so the logs of both stages can stand together.
GLuint compileStage(GLenum kind, const std::string& src, std::string& error) {
  GLuint s = glCreateShader(kind);
  const char* p = src.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {0};
    glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
    error += (kind == GL_VERTEX_SHADER ? "vertex: " : "fragment: ") + std::string(log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}
}  // namespace

const char* ShaderProgram::standardVertexSource() {
  return R"(attribute vec4 position;
attribute vec2 uv;
attribute vec4 color;
varying mediump vec2 uvVarying;
varying lowp vec4 colorVarying;
void main() {
  gl_Position = position;
  uvVarying = uv;
  colorVarying = color;
}
)";
}

ShaderProgram::ShaderProgram(std::string vertexSource, std::string fragmentSource, std::string name)
    : vertex_(std::move(vertexSource)), fragment_(std::move(fragmentSource)), name_(std::move(name)) {}

ShaderProgram::~ShaderProgram() {
  // The id has meaning only within a live context, so once that is gone there is nothing to
  // delete.
  if (program_ && Window::contextAlive()) glDeleteProgram(program_);
}

ShaderProgram& ShaderProgram::declareSampler(const std::string& name, int unit) {
  samplers_[name] = unit;
  return *this;
}

bool ShaderProgram::compile() {
  if (program_) return true;
  if (failed_) return false;
  // A missing context does not set failed_, so a later call can still compile.
  if (!Window::contextAlive()) return false;
  error_.clear();
  GLuint vs = compileStage(GL_VERTEX_SHADER, vertex_, error_);
  GLuint fs = compileStage(GL_FRAGMENT_SHADER, fragment_, error_);
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    failed_ = true;
    coreLog(LogLevel::Error, kLog, "Shader " + name_ + " does not compile: " + error_);
    return false;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  // Attribute bindings take effect at link time, so they must come before glLinkProgram.
  glBindAttribLocation(p, 0, "position");
  glBindAttribLocation(p, 1, "uv");
  glBindAttribLocation(p, 2, "color");
  glLinkProgram(p);
  // GL keeps attached shaders until the program itself goes, so they can be released here.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {0};
    glGetProgramInfoLog(p, sizeof log - 1, nullptr, log);
    error_ = "link: " + std::string(log);
    glDeleteProgram(p);
    failed_ = true;
    coreLog(LogLevel::Error, kLog, "Shader " + name_ + " does not link: " + error_);
    return false;
  }
  program_ = p;
  // glUniform1i writes to the program in use, hence the bind first.
  glUseProgram(p);
  for (auto& [name, unit] : samplers_) {
    GLint loc = glGetUniformLocation(p, name.c_str());
    // Declared units count from 1 and GL's from 0, so unit 2 becomes 1. A sampler the linker
    // dropped has location -1 and is skipped.
    if (loc >= 0) glUniform1i(loc, unit - 1);
  }
  return true;
}

unsigned ShaderProgram::glId() { return compile() ? program_ : 0; }

int ShaderProgram::location(const std::string& uniform) {
  if (!program_) return -1;
  auto it = locations_.find(uniform);
  if (it != locations_.end()) return it->second;
  int loc = glGetUniformLocation(program_, uniform.c_str());
  // A result of -1 is kept too, so an absent name is not looked up again.
  locations_[uniform] = loc;
  return loc;
}

void Shader::set(const std::string& name, std::vector<float> v) { floats_[name] = std::move(v); }

void Shader::setUniformInt(const std::string& name, int v) { ints_[name] = v; }

std::vector<float> Shader::uniform(const std::string& name) const {
  auto it = floats_.find(name);
  if (it != floats_.end()) return it->second;
  auto i = ints_.find(name);
  if (i != ints_.end()) return {float(i->second)};
  return {};
}

bool Shader::apply() {
  if (!program_) return false;
  unsigned id = program_->glId();
  if (!id) return false;
  glUseProgram(id);
  for (auto& [name, v] : floats_) {
    int loc = program_->location(name);
    if (loc < 0) continue;
    switch (v.size()) {
      case 1: glUniform1f(loc, v[0]); break;
      case 2: glUniform2f(loc, v[0], v[1]); break;
      case 3: glUniform3f(loc, v[0], v[1], v[2]); break;
      case 4: glUniform4f(loc, v[0], v[1], v[2], v[3]); break;
      default: break;
    }
  }
  for (auto& [name, v] : ints_) {
    int loc = program_->location(name);
    if (loc >= 0) glUniform1i(loc, v);
  }
  return true;
}

}  // namespace kelmora::platform::gfx
