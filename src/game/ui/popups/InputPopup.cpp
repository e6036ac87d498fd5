/*
 * Runs the opening, keyboard shift and closing of a text-entry popup around a view that the
 * subclass builds. initialize() builds the view and prepares two callbacks, show() records the
 * resting position, and the callbacks then move the view between that position and the raised one.
 * close() is final: it drops the view, after which show() does nothing and touches are refused.
 */
#include "game/ui/popups/InputPopup.h"

#include "game/core/GameWorld.h"
#include "game/ui/story/TutorialWrapper.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/render/system/Unpacker.h"
#include "game/ui/WindowController.h"

namespace korvane {

namespace {

std::shared_ptr<kelmora::spine::SpineObject> skeletonOf(const kelmora::nui::PanelPtr& panel) {
  return panel ? kelmora::nui::extendedSkeleton(panel->getSpine()) : nullptr;
}

}  // namespace

double InputPopup::VERTICAL_OFFSET_AMOUNT() {
  static const double amount = 175 * kelmora::Unpacker::instance().multiplier("popups");
  return amount;
}

void InputPopup::initialize(const std::string& id) {
  _createLayout(id);
  std::weak_ptr<InputPopup> weak = sharedFrom(this);
  _beginTextEntryCallback = [weak] {
    if (auto self = weak.lock()) self->_displacePopup(true);
  };
  _finishTextEntryCallback = [weak] {
    if (auto self = weak.lock()) self->_displacePopup(false);
  };
}

void InputPopup::show(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value&) {
  if (!_view) return;
  if (_holdsDialogsBack) TutorialWrapper::allowDialogs(false);
  _view->show(layer);
  if (auto s = skeletonOf(_view)) {
    s->forceUpdate();
    s->setAnimation("appear", false);
  }
  // Read after the view is shown, because _displacePopup later returns to these coordinates; each
  // show() records them afresh.
  if (const auto& prop = _view->getProp()) {
    auto loc = prop->getLoc();
    _homeX = loc.x;
    _homeY = loc.y;
  }
}

// Leaves _view in place, so the popup can be shown again, unlike after close().
void InputPopup::hide() {
  if (auto s = skeletonOf(_view)) s->setAnimation("disappear", false);
  if (_holdsDialogsBack) TutorialWrapper::allowDialogs(true);
}

bool InputPopup::handleTouch(const kelmora::TouchPtr& touch) { return _view && _view->handleTouch(touch); }

void InputPopup::close() {
  auto s = skeletonOf(_view);
  std::weak_ptr<InputPopup> weak = sharedFrom(this);
  // Holds the popup weakly, so a popup that is gone before the animation ends is simply skipped.
  // Without a skeleton this runs at once.
  auto finish = [weak] {
    auto self = weak.lock();
    if (!self) return;
    if (self->_view) self->_view->destroy();
    self->_view.reset();
    if (const auto& popups = GameWorld::instance().getPopupController()) popups->remove(self);
  };
  if (!s) {
    finish();
    return;
  }
  s->setAnimation("disappear", kelmora::spine::SpineObject::SequenceCallback([finish](kelmora::spine::SpineObject&, int, int) {
    finish();
    return false;
  }));
}

void InputPopup::_displacePopup(bool upwards) {
  // A running slide is stopped first, so that two slides never pull the view to different heights.
  if (_action) _action->stop();
  _action.reset();
  if (!_view || !_view->getProp()) return;
  const double y = upwards ? VERTICAL_OFFSET_AMOUNT() : _homeY;
  _action = _view->getProp()->seekLoc(_homeX, y, 0.5, kelmora::platform::gfx::Ease::SoftEaseIn);
}

}  // namespace korvane
