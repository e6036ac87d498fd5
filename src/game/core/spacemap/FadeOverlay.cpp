/*
 * Fades the screen to and from black with a quad on the system layer. setTargetAlpha sets the goal
 * and registers one frame callback, which then moves the alpha a step at a time. A fade with a
 * follow-up holds touches off and refuses new targets until it ends.
 */
#include "game/core/spacemap/FadeOverlay.h"

#include <algorithm>

#include "kelmora/foundation/system/Analytics.h"
#include "kelmora/foundation/system/System.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "kelmora/render/system/RenderService.h"
#include "platform/core/Engine.h"
#include "platform/core/Value.h"
#include "platform/gfx/Deck.h"
#include "platform/gfx/Texture.h"

namespace korvane {

FadeOverlay::~FadeOverlay() {
  if (_frame) kelmora::Engine::get().removeFrameCallback(_frame);
  if (_overlay && _overlay->getLayer()) _overlay->getLayer()->removeProp(_overlay);
}

bool FadeOverlay::setTargetAlpha(double alpha, std::function<void()> then) {
  if (_callback) return false;
  kelmora::Analytics::instance().crashlyticsLog("setTargetAlpha: " + kelmora::formatNumber(alpha));
  _targetAlpha = alpha;
  if (!_overlay) makeOverlay();
  if (!_frame) {
    std::weak_ptr<bool> alive = _alive;
    // The weak token is checked before this is used, so a call arriving after the object is gone
    // does nothing.
    _frame = kelmora::Engine::get().addFrameCallback([this, alive](double) {
      if (alive.lock()) frame();
    });
  }
  if (then) {
    _callback = std::move(then);
    kelmora::TouchInputService::instance().setHandleTouches(false);
  }
  return true;
}

void FadeOverlay::frame() {
  const double step = kelmora::Engine::get().simStep();
  // Clamping lands exactly on the target, which the equality test below relies on. A step of 0.25
  // takes 0 to 1 in four frames.
  _alpha = _alpha < _targetAlpha ? std::min(_targetAlpha, _alpha + step) : std::max(_targetAlpha, _alpha - step);
  if (_overlay) {
    _overlay->setColor(0, 0, 0, _alpha);
    _overlay->setVisible(_alpha > 0);
  }
  if (_alpha != _targetAlpha || !_callback) return;
  auto then = std::move(_callback);
  // Cleared, and touches restored, before the follow-up runs, so it can start another fade with
  // its own follow-up.
  _callback = nullptr;
  kelmora::TouchInputService::instance().setHandleTouches(true);
  then();
}

void FadeOverlay::makeOverlay() {
  const auto& layer = kelmora::RenderService::instance().getSystemLayer();
  // Without a layer the alpha still advances and the follow-up still runs; the next setTargetAlpha
  // tries again.
  if (!layer) return;
  const auto& screen = kelmora::System::instance().getScreenSize();
  // Twice the screen each way, so no layer scale or offset uncovers an edge.
  const double w = std::max(1.0, double(screen.width)), h = std::max(1.0, double(screen.height));
  auto deck = std::make_shared<kelmora::platform::gfx::QuadDeck>();
  deck->setRect(-w, -h, w, h);
  deck->setTexture(kelmora::platform::gfx::Texture::defaultTexture());
  _overlay = std::make_shared<kelmora::platform::gfx::Prop>();
  _overlay->setDeck(deck);
  _overlay->setPriority(FADE_PRIORITY);
  _overlay->setColor(0, 0, 0, _alpha);
  _overlay->setVisible(_alpha > 0);
  layer->insertProp(_overlay);
}

}  // namespace korvane
