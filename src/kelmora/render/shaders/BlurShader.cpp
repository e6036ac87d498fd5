#include "kelmora/render/shaders/BlurShader.h"

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/render/system/RenderService.h"
#include "kelmora/foundation/system/System.h"
#include "platform/core/StackTrace.h"

namespace kelmora {

namespace {
LoggerHandle log("kelmora.shaders.BlurShader");

// One pass of five taps along `offsetName` (a vec2 built from the uniform) over `source`.
std::string passSource(const std::string& source, const std::string& uniform, const std::string& direction) {
  return "precision mediump float;\n"
         "uniform sampler2D self;\n"
         "uniform sampler2D " + source + ";\n"
         "uniform float " + uniform + ";\n"
         "varying mediump vec2 uvVarying;\n"
         "varying lowp vec4 colorVarying;\n"
         "void main() {\n"
         "  vec2 o = " + direction + ";\n"
         "  gl_FragColor = texture2D(" + source + ", uvVarying) * 0.38774\n"
         "    + (texture2D(" + source + ", uvVarying - o) + texture2D(" + source + ", uvVarying + o)) * 0.24477\n"
         "    + (texture2D(" + source + ", uvVarying - 2.0 * o) + texture2D(" + source + ", uvVarying + 2.0 * o)) * 0.06136;\n"
         "}\n";
}

constexpr const char* kCompositing = R"(precision mediump float;
uniform sampler2D sampler;
uniform sampler2D mask;
uniform sampler2D lowResSampler;
varying mediump vec2 uvVarying;
varying lowp vec4 colorVarying;
void main() {
  vec4 sharp = texture2D(sampler, uvVarying);
  float m = texture2D(mask, uvVarying).a;
  vec4 result = sharp;
  if (m > 0.0) result = mix(sharp, texture2D(lowResSampler, uvVarying), m);
  gl_FragColor = result * colorVarying;
}
)";

platform::gfx::ShaderPtr makeShader(const std::string& fragment, const std::string& name,
                          std::initializer_list<std::pair<const char*, int>> samplers) {
  auto program = std::make_shared<platform::gfx::ShaderProgram>(platform::gfx::ShaderProgram::standardVertexSource(), fragment, name);
  for (const auto& [sampler, unit] : samplers) program->declareSampler(sampler, unit);
  return std::make_shared<platform::gfx::Shader>(program);
}
}  // namespace

Logger& BlurShader::logger() { return log.get(); }

platform::gfx::ShaderPtr BlurShader::horizontalPass(double texelOffset) {
  auto shader = makeShader(passSource("frameBuffer", "texelWidthOffset", "vec2(texelWidthOffset, 0.0)"),
                           "horizontal blur", {{"self", 1}, {"frameBuffer", 2}});
  shader->setUniform("texelWidthOffset", float(texelOffset));
  return shader;
}

platform::gfx::ShaderPtr BlurShader::verticalPass(double texelOffset) {
  auto shader = makeShader(passSource("lowRes", "texelHeightOffset", "vec2(0.0, texelHeightOffset)"), "vertical blur",
                           {{"self", 1}, {"lowRes", 2}});
  shader->setUniform("texelHeightOffset", float(texelOffset));
  return shader;
}

platform::gfx::ShaderPtr BlurShader::compositing() {
  return makeShader(kCompositing, "blur compositing", {{"sampler", 1}, {"mask", 2}, {"lowResSampler", 3}});
}

BlurShader::BlurShader() {
  Value scale = toNumber(config()["blur"]["ui_scale"]);
  if (scale.isNumber() && scale.asNumber() > 0) _lowResFBOSize = scale.asNumber();
}

int BlurShader::getBlurCount() const { return _layer ? _layer->fields()["blurCount"].asInt(0) : 0; }

void BlurShader::init(const std::string& name, platform::gfx::TexturePtr frameBuffer) {
  double d = _lowResFBOSize;
  const auto& screen = System::instance().getScreenSize();
  double W = screen.width, H = screen.height;
  _shader = compositing();
  _horizontalBlur = horizontalPass(d / W);
  _verticalBlur = verticalPass(d / H);

  auto& rs = RenderService::instance();
  auto layer = rs.createLayer(name);
  Value fields = layer->fields();
  fields.set("blurCount", 0);
  std::weak_ptr<BlurShader> self = std::static_pointer_cast<BlurShader>(shared_from_this());
  fields.set("pushBlur", Value::function([self](const Args&) {
    if (auto s = self.lock()) s->push();
    return Value();
  }, "pushBlur"));
  fields.set("popBlur", Value::function([self](const Args&) {
    if (auto s = self.lock()) s->pop();
    return Value();
  }, "popBlur"));
  if (!_layer) _layer = layer;

  platform::gfx::TexturePtr source = frameBuffer;
  if (!source) {
    if (auto top = rs.getTopFrameBuffer()) source = top->getBuffer();
  }
  platform::gfx::Vec2 size{W, H};
  _first = FrameBuffer::create(size, {source}, d);
  _first->setOffscreen(true);
  _first->setShader(_horizontalBlur);
  _second = FrameBuffer::create(size, {_first->getBuffer()}, d);
  _second->setOffscreen(true);
  _second->setShader(_verticalBlur);
  fields.set("lowResFramebuffer", _first);
  fields.set("lowResFramebuffer2", _second);
  fields.set("blurShader", _shader);

  if (auto main = rs.getMainFrameBuffer()) main->setupMultiTexture({source, _second->getBuffer()});
}

void BlurShader::push() {
  if (!_layer) return;
  int count = getBlurCount();
  if (count == 0) {
    auto& rs = RenderService::instance();
    rs.addFrameBuffer(_first);
    rs.addFrameBuffer(_second);
    if (auto main = rs.getMainFrameBuffer()) main->setShader(_shader);
  }
  _layer->fields().set("blurCount", count + 1);
}

void BlurShader::pop() {
  // Before init a push did nothing, so its matching pop has nothing to undo.
  if (!_layer) return;
  int count = getBlurCount();
  if (count <= 0) {
    log->warn("Tried to pop blur layer too far", _layer ? Value(_layer) : Value(), [] { return stackTrace(); });
    return;
  }
  _layer->fields().set("blurCount", count - 1);
  if (count - 1 == 0) {
    auto& rs = RenderService::instance();
    rs.removeFrameBuffer(_first);
    rs.removeFrameBuffer(_second);
    if (auto main = rs.getMainFrameBuffer()) main->setShader(nullptr);
  }
}

}  // namespace kelmora
