/*
 * Puts one skeleton page in a screen-sized view and carries it from "appear" through a looping
 * "tutorial" to "disappear". show() ties the cancel region to onCancel() and pushes the view; a
 * tap then runs the close callback, hide() and the closing event in that order. The popup stack is
 * given the panel and not this object, so hide() has to remove that same panel.
 */
#include "game/ui/popups/TutorialPopup.h"

#include "game/core/GameWorld.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/foundation/system/AudioService.h"
#include "game/ui/WindowController.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;

TutorialPopup::TutorialPopup(std::string popupFile, Value text, CloseCallback closeCallback)
    : _file(std::move(popupFile)), _text(std::move(text)), _closeCallback(std::move(closeCallback)) {
  Value touch = Value::record({{"cancel", Value::record({{"alpha", "cancel_additive"},
                                                         {"expand", Value::list({"cancel", "cancel_additive"})},
                                                         {"sound", "cancel"}})}});
  Value body = Value::record(
      {{"id", "main_popup"},
       {"size", Value::list({1600, 900})},
       {"flags", NUI::Flags::TouchBlock | NUI::Flags::GlobalIndex},
       // It plays its own show and hide, so the end of "disappear" can destroy it.
       {"spine", Value::record({{"file", _file},
                                {"tags", Value::record({{"POPUP_BIG_CONTENT",
                                                         Value::record({{"string", _text}, {"scale", Value::list({1, 3})}})}})},
                                {"touch", touch}})}});
  _view = NUI::create(Value::record({{"priority", 50},
                                     {"scaler", NUI::Scaler::Popups},
                                     {"size", NUI::ScreenSize()},
                                     {"children", Value::list({body})}}));
  _main = _view->find(Value("main_popup")).first;
}

// Done at show() and not in the constructor, where no shared pointer owns the object yet. The flag
// keeps a second show() from adding a second handler; it is set only after the checks, so a page
// still without a skeleton is tried again.
void TutorialPopup::wire() {
  if (_wired || !_main || !_main->getSpine()) return;
  _wired = true;
  std::weak_ptr<TutorialPopup> weak = sharedFrom(this);
  _main->getSpine()->onTouch("cancel", Value(), Value(), [weak](const kelmora::TouchPtr&) {
    // The locked pointer keeps the popup alive until onCancel() returns, even if the close
    // callback drops its last other owner.
    if (auto self = weak.lock()) self->onCancel();
    return Value(true);
  });
}

void TutorialPopup::show(const kelmora::platform::gfx::LayerPtr&, const Value&) {
  wire();
  if (const auto& popups = GameWorld::instance().getPopupController()) popups->push(_view);
  kelmora::AudioService::instance().playSound("popup_open");
  if (auto s = _main ? kelmora::nui::extendedSkeleton(_main->getSpine()) : nullptr) {
    s->setAnimation("appear", kelmora::spine::SpineObject::SequenceCallback([](kelmora::spine::SpineObject& skeleton, int, int) {
      skeleton.setAnimation("tutorial", true);
      return false;
    }));
  }
}

void TutorialPopup::hide() {
  auto view = _view;
  if (auto s = _main ? kelmora::nui::extendedSkeleton(_main->getSpine()) : nullptr) {
    // Weak, because the callback is kept by the skeleton inside this very view. If the view has
    // gone before the animation ends, there is nothing left to destroy.
    std::weak_ptr<kelmora::nui::Panel> weakView = view;
    s->setAnimation("disappear", kelmora::spine::SpineObject::SequenceCallback([weakView](kelmora::spine::SpineObject&, int, int) {
      if (auto v = weakView.lock()) v->destroy();
      return false;
    }));
  } else if (view) {
    // Without a skeleton there is no "disappear" to wait for, so the view goes at once.
    view->destroy();
  }
  if (const auto& popups = GameWorld::instance().getPopupController()) popups->remove(view);
}

bool TutorialPopup::handleTouch(const kelmora::TouchPtr& touch) { return _view && _view->handleTouch(touch); }

void TutorialPopup::onCancel() {
  // The callback comes before hide(), so it runs while the page has not yet been taken off the
  // stack; listeners of the event run after that.
  if (_closeCallback) _closeCallback(sharedFrom(this));
  hide();
  kelmora::Events::instance().fire(EVENT_CLOSED_TUTORIAL_POPUP, kelmora::Args{Value(sharedFrom(this))});
}

}  // namespace korvane
