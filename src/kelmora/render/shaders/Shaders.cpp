#include "kelmora/render/shaders/Shaders.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "kelmora/render/shaders/BlurShader.h"
#include "kelmora/render/shaders/ShaderSources.h"
#include "platform/gfx/Window.h"

namespace kelmora {

namespace {

platform::gfx::ShaderProgramPtr program(std::string fragment, const char* name, std::initializer_list<std::pair<const char*, int>> samplers) {
  auto p = std::make_shared<platform::gfx::ShaderProgram>(platform::gfx::ShaderProgram::standardVertexSource(), std::move(fragment), name);
  for (auto& [s, unit] : samplers) p->declareSampler(s, unit);
  // Compile now when the window is up, so that a broken program shows at start.
  if (platform::gfx::Window::contextAlive()) p->compile();
  return p;
}

platform::gfx::ShaderPtr shaderOf(std::string fragment, const char* name, std::initializer_list<std::pair<const char*, int>> samplers) {
  return std::make_shared<platform::gfx::Shader>(program(std::move(fragment), name, samplers));
}

// The lightness and saturation shaders are the one colour-map program, told which HSV component
// the texel keeps and which one reads the map.
platform::gfx::ShaderPtr colorMapShader(const char* name, const char* kept, const char* lookup) {
  std::string fragment = std::string("#define KEPT ") + kept + "\n#define LOOKUP " + lookup + "\n" + shaders::source::kColorMap;
  return shaderOf(std::move(fragment), name, {{"source", 1}, {"map", 2}});
}

}  // namespace

GrayscaleShader::GrayscaleShader() {
  _shader = shaderOf(shaders::source::kGrayscale, "grayscale", {{"sampler", 1}});
  _shader->text = shaderOf(shaders::source::kGrayscaleText, "grayscale text", {{"sampler", 1}});
}

HSVShader::HSVShader() { classShader(); }

const platform::gfx::ShaderPtr& HSVShader::classShader() {
  // Kept for the whole run: GL objects must not be released during static teardown.
  static auto* s = new platform::gfx::ShaderPtr(shaderOf(shaders::source::kHsv, "hsv", {{"sampler", 1}}));
  return *s;
}

std::array<double, 4> HSVShader::convertColor(double hue, double saturation, double value, double a) {
  double h = (hue + 180) / 360;
  h -= std::floor(h);
  double s = std::clamp((saturation + 100) / 200, 0.0, 1.0);
  double v = std::clamp((value + 100) / 200, 0.0, 1.0);
  return {h, s, v, a};
}

LightnessShader::LightnessShader() { classShader(); }

const platform::gfx::ShaderPtr& LightnessShader::classShader() {
  // Kept for the whole run: GL objects must not be released during static teardown.
  static auto* s = new platform::gfx::ShaderPtr(colorMapShader("lightness", "z", "y"));
  return *s;
}

SaturationShader::SaturationShader() { classShader(); }

const platform::gfx::ShaderPtr& SaturationShader::classShader() {
  // Kept for the whole run: GL objects must not be released during static teardown.
  static auto* s = new platform::gfx::ShaderPtr(colorMapShader("saturation", "y", "z"));
  return *s;
}

MaskShader::MaskShader() {
  // One program for the process, made with the first instance.
  static auto* p = new platform::gfx::ShaderProgramPtr(program(shaders::source::kMask, "mask", {{"image", 1}, {"mask", 2}}));
  _shader = std::make_shared<platform::gfx::Shader>(*p);
}

WrapShaderObject::WrapShaderObject(platform::gfx::ShaderProgramPtr program) : DeckAdaptingShader(std::move(program)) {
  setUniform("xMul", 1);
  setUniform("yMul", 1);
  setUniform("xOffset", 0);
  setUniform("yOffset", 0);
  setUniform("xSize", 1);
  setUniform("ySize", 1);
}

void WrapShaderObject::applyDeck(const std::array<float, 8>& q, bool rotated) {
  _rotated = rotated;
  // Corner k (from 1) has u = q[2k − 2], v = q[2k − 1].
  auto u = [&](int k) { return q[std::size_t(2 * k - 2)]; };
  auto v = [&](int k) { return q[std::size_t(2 * k - 1)]; };
  if (!rotated) {
    setUniform("xOffset", u(1));
    setUniform("yOffset", v(1));
    setUniform("xSize", u(2) - u(1));
    setUniform("ySize", v(3) - v(1));
  } else {
    setUniform("xOffset", u(3));
    setUniform("yOffset", v(1));
    setUniform("xSize", u(1) - u(3));
    setUniform("ySize", v(2) - v(1));
  }
}

void WrapShaderObject::applyParams(const Value& params) {
  double x = toNumber(params[1]).asNumber(1), y = toNumber(params[2]).asNumber(1);
  if (_rotated) std::swap(x, y);
  setUniform("xMul", float(x));
  setUniform("yMul", float(y));
}

WrapShader::WrapShader() { _program = program(shaders::source::kWrap, "wrap", {{"sampler", 1}}); }

std::shared_ptr<WrapShaderObject> WrapShader::create() const { return std::make_shared<WrapShaderObject>(_program); }

void initShaders() {
  GrayscaleShader::instance();
  HSVShader::instance();
  LightnessShader::instance();
  SaturationShader::instance();
  BlurShader::instance();
  MaskShader::instance();
  WrapShader::instance();
}

}  // namespace kelmora
