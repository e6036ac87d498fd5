#pragma once
// The building popups whose own layouts have not arrived yet: each is an info popup of its own
// class (so it follows the building and leaves the stack once the building is gone) that shows a
// message popup titled with its name and closes from that popup's button or cancel control.

#include <functional>
#include <memory>
#include <string>

#include "game/ui/hud/buildings/InfoPopup.h"
#include "game/ui/popups/StandInPopup.h"

namespace korvane {

class StandInInfoPopup : public InfoPopup, public StandInPopup {
 public:
  StandInInfoPopup(const kelmora::ObjectPtr& building, const std::string& name)
      : InfoPopup(building), StandInPopup(name, kelmora::Value(building)) {}

  void show(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& args = {}) override {
    initialize();
    StandInPopup::show(layer, args);
  }
  void hide() override { StandInPopup::hide(); }
  bool handleTouch(const kelmora::TouchPtr& touch) override { return StandInPopup::handleTouch(touch); }
  void setOnCancelCallback(std::function<void()> callback) {
    InfoPopup::setOnCancelCallback(callback);
    StandInPopup::setOnCancelCallback(std::move(callback));
  }

 protected:
  // The message popup is the whole view.
  void _setupLayout() override {}
  kelmora::nui::PanelPtr _createLayout() override { return nullptr; }
  kelmora::ObjectPtr asObject() override { return kelmora::sharedFrom(static_cast<InfoPopup*>(this)); }
};

}  // namespace korvane

// A stand-in information popup class of that name, made with its building.
#define KOR_INFO_POPUP(NAME)                                                                         \
  class NAME : public StandInInfoPopup {                                                             \
    KEL_CLASS(NAME, "korvane.ui.hud.buildings." #NAME, InfoPopup)                                    \
   public:                                                                                           \
    explicit NAME(const kelmora::ObjectPtr& building) : StandInInfoPopup(building, #NAME) {}         \
  };
