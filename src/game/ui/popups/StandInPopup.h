#pragma once
// The common ground of the feature popups that have not arrived yet: each is a window of its own
// class that shows a message popup titled with its name, records the arguments it was made with,
// and closes (off whichever stack holds it) from the popup's button or cancel control.

#include <functional>
#include <memory>
#include <string>

#include "game/core/CallLog.h"
#include "game/core/GameWorld.h"
#include "kelmora/foundation/localization/Localization.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "game/ui/Window.h"
#include "game/ui/WindowController.h"
#include "game/ui/popups/Popup.h"

namespace korvane {

class StandInPopup : public virtual Window, public CallLog {
 public:
  StandInPopup(const std::string& name, const kelmora::Value& args) : _name(name) {
    record("new", {args});
    _popup = std::make_shared<Popup>(
        kelmora::_T(name, name), kelmora::_T("NOT_IMPLEMENTED_POPUP_CONTENT",
                                            "Sorry, this feature is not implemented in the game yet. Check again soon!"),
        std::vector<PopupButton>{{"", Popup::Style::GREEN, kelmora::_T("NOT_IMPLEMENTED_POPUP_OK", "OK =)"), {}}});
    _view = _popup->getView();
  }

  void show(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& = {}) override {
    record("show");
    bind();
    if (_view) _view->show(layer);
  }
  void hide() override {
    record("hide");
    if (_view) _view->hide();
  }
  bool handleTouch(const kelmora::TouchPtr& touch) override { return _view && _view->handleTouch(touch); }

  // Replaces what the popup's button and cancel control do (closing it, by default); the new
  // action must close the popup itself if it is to close.
  void setOnCancelCallback(std::function<void()> callback) {
    record("setOnCancelCallback");
    _onCancel = std::move(callback);
  }
  const std::string& getName() const { return _name; }
  const std::shared_ptr<Popup>& getPopup() const { return _popup; }
  // Off every stack that holds it.
  void close() {
    auto& game = GameWorld::instance();
    auto self = asObject();
    for (const auto& stack : {game.getPopupController(), game.getWindowController()}) {
      if (stack && self) stack->remove(self);
    }
  }

 protected:
  virtual kelmora::ObjectPtr asObject() = 0;

 private:
  void bind() {
    if (_bound) return;
    _bound = true;
    std::weak_ptr<kelmora::Object> weak = asObject();
    _popup->setOnCancelCallback([weak] {
      auto self = std::dynamic_pointer_cast<StandInPopup>(weak.lock());
      if (!self) return;
      if (self->_onCancel) {
        self->_onCancel();
      } else {
        self->close();
      }
    });
    _popup->bindControls();
  }

  std::string _name;
  std::shared_ptr<Popup> _popup;
  std::function<void()> _onCancel;
  bool _bound = false;
};

}  // namespace korvane

// A stand-in popup class of that name and class-name string, made with any arguments (kept as a
// list).
#define KOR_STAND_IN_POPUP(NAME, CLASS_STRING)                                                     \
  class NAME : public kelmora::Object, public StandInPopup {                                       \
    KEL_CLASS(NAME, CLASS_STRING, kelmora::Object)                                                 \
   public:                                                                                         \
    explicit NAME(const kelmora::Value& args = kelmora::Value::table()) : StandInPopup(#NAME, args) {} \
                                                                                                   \
   protected:                                                                                      \
    kelmora::ObjectPtr asObject() override { return sharedFrom(this); }                           \
  };

