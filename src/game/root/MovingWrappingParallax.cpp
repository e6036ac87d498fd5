#include "game/root/MovingWrappingParallax.h"

#include "kelmora/foundation/log/Logging.h"
#include "platform/gfx/Deck.h"
#include "platform/gfx/Texture.h"

namespace korvane {

namespace {
kelmora::LoggerHandle log("korvane.game.MovingWrappingParallax");

// One axis of the scroll: past one texture length it drops by a period on screen. A negative
// speed wraps the same way from the other side, so the offset never runs away.
double wrap(double offset, double length, double period) {
  if (length <= 0 || period <= 0) return offset;
  if (offset >= length) return offset - period;
  if (offset <= -length) return offset + period;
  return offset;
}
}  // namespace

void MovingWrappingParallax::setScrollSpeed(std::optional<double> x, std::optional<double> y) {
  if (x) _scrollSpeed.first = *x;
  if (y) _scrollSpeed.second = *y;
}

void MovingWrappingParallax::setBaseScale(double scale) {
  ParallaxBase::setBaseScale(scale);
  updateTextureSize(scale);
}

void MovingWrappingParallax::updateTextureSize(double scale) {
  const auto& images = getImages();
  auto deck = images && !images->empty() ? std::dynamic_pointer_cast<kelmora::platform::gfx::QuadDeck>(images->front()->getDeck())
                                         : nullptr;
  auto texture = deck ? deck->texture() : nullptr;
  if (!texture) {
    log->warn("No image to tile:", getId());
    return;
  }
  texture->setWrap(true);
  texture->setFilter(kelmora::platform::gfx::Texture::Filter::Nearest);
  const double w = texture->width(), h = texture->height();
  const double distance = _distance.value_or(0);
  const double t = 20 * distance * scale;
  const double half = 10 * distance * scale;
  deck->QuadDeck::setRect(-w * half, -h * half, w * half, h * half);
  // v runs downwards from the image's top: the top edge takes 0, the bottom t.
  deck->QuadDeck::setUVRect(0, t, t, 0);
  _textureSize = {w, h};
  _defaultScale = scale;
}

void MovingWrappingParallax::update(double deltaTime) {
  if (!prop) return;
  auto [position, zoom] = cameraNow();
  const double scale = applyScale(zoom);
  const auto pivot = prop->getPiv();
  auto [x, y] = followLocation(cameraShift(position.first, position.second), pivot.x, pivot.y);
  prop->setLoc(x + _scrollOffset.first, y + _scrollOffset.second);
  _scrollOffset.first = wrap(_scrollOffset.first + _scrollSpeed.first * deltaTime, _textureSize.first, _textureSize.first * scale);
  _scrollOffset.second = wrap(_scrollOffset.second + _scrollSpeed.second * deltaTime, _textureSize.second, _textureSize.second * scale);
}

}  // namespace korvane
