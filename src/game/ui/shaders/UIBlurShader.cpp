/*
 * Builds a two-pass blur out of three framebuffers and registers them with the render service
 * while it is in use. init() chains them: the first reads the source, the second reads the first,
 * and the composite mixes the second with the source. start() and stop() then act on those same
 * three buffers, so init() belongs before the first start(); until it has run, both return without
 * counting.
 */
#include "game/ui/shaders/UIBlurShader.h"

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/render/shaders/BlurShader.h"
#include "kelmora/render/system/RenderService.h"
#include "kelmora/foundation/system/System.h"

namespace korvane {

namespace {
kelmora::LoggerHandle ulog("korvane.ui.shaders.UIBlurShader");
}

UIBlurShader::UIBlurShader() {
  // Zero, a negative number or a non-number leaves the member's default, because the divisor must
  // be positive to size the passes.
  const kelmora::Value scale = kelmora::toNumber(kelmora::config()["blur"]["ui_scale"]);
  if (scale.isNumber() && scale.asNumber() > 0) _divisor = scale.asNumber();
}

void UIBlurShader::init(kelmora::platform::gfx::TexturePtr source, kelmora::platform::gfx::TexturePtr mask) {
  auto& rs = kelmora::RenderService::instance();
  if (!source) {
    if (auto top = rs.getTopFrameBuffer()) source = top->getBuffer();
  }
  const auto& screen = kelmora::System::instance().getScreenSize();
  const kelmora::platform::gfx::Vec2 size{double(screen.width), double(screen.height)};
  _first = kelmora::FrameBuffer::create(size, {source}, _divisor);
  _first->setOffscreen(true);
  // The step is one pixel of the reduced copy in texture coordinates: width 1920 with divisor 4
  // gives 4/1920, or 1/480. A zero width gives step 0 instead of a division by zero.
  _first->setShader(kelmora::BlurShader::horizontalPass(screen.width > 0 ? _divisor / screen.width : 0));
  _second = kelmora::FrameBuffer::create(size, {_first->getBuffer()}, _divisor);
  _second->setOffscreen(true);
  _second->setShader(kelmora::BlurShader::verticalPass(screen.height > 0 ? _divisor / screen.height : 0));
  // The sharp picture, the mask and the blurred copy, mixed by the mask's alpha.
  _composite = kelmora::FrameBuffer::create(size, {mask ? mask : source, _second->getBuffer()}, 1, source);
  _composite->setShader(kelmora::BlurShader::compositing());
}

void UIBlurShader::start() {
  if (!_first) return;
  // Only the step from 0 to 1 registers the buffers; a second start just raises the count, and
  // needs its own stop.
  if (_count++ > 0) return;
  auto& rs = kelmora::RenderService::instance();
  for (const auto& buffer : {_first, _second, _composite}) rs.addFrameBuffer(buffer);
}

void UIBlurShader::stop() {
  if (!_first) return;
  if (_count <= 0) {
    ulog->warn("Stopped a blur that was not started");
    return;
  }
  if (--_count > 0) return;
  auto& rs = kelmora::RenderService::instance();
  for (const auto& buffer : {_first, _second, _composite}) rs.removeFrameBuffer(buffer);
}

}  // namespace korvane
