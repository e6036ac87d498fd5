#pragma once
// The framework's recolouring shaders, each a singleton that owns a small program:
//   GrayscaleShader   grey-scale image ("sampler" on unit 1); its shader's `text` variant is for
//                     text boxes (grey of the box colour over the glyph coverage)
//   HSVShader         hue / saturation / value shift carried by the vertex colour (convertColor)
//   LightnessShader   recolour through a colour map ("source" 1, "map" 2) keeping lightness
//   SaturationShader  the same, keeping saturation
//   MaskShader        the image ("image" 1) through the alpha of a mask ("mask" 2)
//   WrapShader        a factory of tiling shaders that repeat one atlas frame (create())
// Shader objects are shared by every prop that uses them; a wrap shader object keeps its own
// uniform values. Programs compile on first draw (or at once when the window is open).
// initShaders() builds them in the loader's order.
//
// Vertex colours reach the programs premultiplied by their alpha (the renderer's convention); an
// HSV shift is meant for opaque props.

#include <array>
#include <memory>

#include "platform/core/Object.h"
#include "platform/core/Singleton.h"
#include "platform/core/Value.h"
#include "platform/gfx/Deck.h"
#include "platform/gfx/Shader.h"

namespace kelmora {

class GrayscaleShader : public Object, public Singleton<GrayscaleShader> {
  KEL_CLASS(GrayscaleShader, "kelmora.shaders.GrayscaleShader", Object)
 public:
  GrayscaleShader();
  // The image shader; its `text` member is the text-box variant.
  const platform::gfx::ShaderPtr& getShader() const { return _shader; }

 private:
  platform::gfx::ShaderPtr _shader;
};

class HSVShader : public Object, public Singleton<HSVShader> {
  KEL_CLASS(HSVShader, "kelmora.shaders.HSVShader", Object)
 public:
  HSVShader();
  // The class's shader: the same object from the class and from the singleton.
  static const platform::gfx::ShaderPtr& classShader();
  const platform::gfx::ShaderPtr& getShader() const { return classShader(); }
  // A shift of hue degrees (−180..180) and saturation and value percentages (−100..100) as the
  // vertex colour the shader reads; no shift is (0.5, 0.5, 0.5, a).
  static std::array<double, 4> convertColor(double hue, double saturation, double value, double a);
};

class LightnessShader : public Object, public Singleton<LightnessShader> {
  KEL_CLASS(LightnessShader, "kelmora.shaders.LightnessShader", Object)
 public:
  LightnessShader();
  static const platform::gfx::ShaderPtr& classShader();
  const platform::gfx::ShaderPtr& getShader() const { return classShader(); }
};

class SaturationShader : public Object, public Singleton<SaturationShader> {
  KEL_CLASS(SaturationShader, "kelmora.shaders.SaturationShader", Object)
 public:
  SaturationShader();
  static const platform::gfx::ShaderPtr& classShader();
  const platform::gfx::ShaderPtr& getShader() const { return classShader(); }
};

class MaskShader : public Object, public Singleton<MaskShader> {
  KEL_CLASS(MaskShader, "kelmora.shaders.MaskShader", Object)
 public:
  MaskShader();
  const platform::gfx::ShaderPtr& getShader() const { return _shader; }

 private:
  platform::gfx::ShaderPtr _shader;
};

// A shader that adapts to the deck it draws and takes parameters (the prop factory calls both
// when a description's shader offers them).
class DeckAdaptingShader : public platform::gfx::Shader {
  KEL_CLASS(DeckAdaptingShader, "kelmora.shaders.DeckAdaptingShader", platform::gfx::Shader)
 public:
  using platform::gfx::Shader::Shader;
  // `uvQuad`: the deck's four UV corners (upper left, then clockwise); `rotated`: whether its
  // atlas frame is stored turned.
  virtual void applyDeck(const std::array<float, 8>& uvQuad, bool rotated) = 0;
  void applyDeck(const platform::gfx::QuadDeck& deck, bool rotated = false) { applyDeck(deck.uvQuad(), rotated); }
  virtual void applyParams(const Value& params) = 0;
};

// A wrap shader object: repeats the rectangle (xOffset, yOffset, xSize, ySize) of its texture,
// twice per unit of the incoming coordinate times the multipliers.
class WrapShaderObject : public DeckAdaptingShader {
  KEL_CLASS(WrapShaderObject, "kelmora.shaders.WrapShaderObject", DeckAdaptingShader)
 public:
  explicit WrapShaderObject(platform::gfx::ShaderProgramPtr program);
  void applyDeck(const std::array<float, 8>& uvQuad, bool rotated) override;
  using DeckAdaptingShader::applyDeck;
  // {x, y}: the multipliers (swapped when the last deck applied was rotated).
  void applyParams(const Value& params) override;
  bool rotated() const { return _rotated; }

 private:
  bool _rotated = false;
};

class WrapShader : public Object, public Singleton<WrapShader> {
  KEL_CLASS(WrapShader, "kelmora.shaders.WrapShader", Object)
 public:
  WrapShader();
  // A new wrap shader object with uniform values of its own (the program is shared).
  std::shared_ptr<WrapShaderObject> create() const;

 private:
  platform::gfx::ShaderProgramPtr _program;
};

// Builds the shader singletons in the loader's order: grey-scale, HSV, lightness, saturation,
// the blur service (BlurShader.h), mask, wrap.
void initShaders();

}  // namespace kelmora
