#pragma once
// The base of the building information popups, each made with its building. Until they arrive,
// each is a stand-in popup under its own name that keeps its building.

#include <memory>
#include <string>

#include "game/ui/popups/StandInPopup.h"

namespace korvane {

class InfoPopup : public kelmora::Object, public StandInPopup {
  KEL_CLASS(InfoPopup, "korvane.ui.hud.buildings.InfoPopup", kelmora::Object)
 public:
  explicit InfoPopup(const kelmora::ObjectPtr& building, const std::string& name = "InfoPopup")
      : StandInPopup(name, kelmora::Value(building)), _building(building) {}
  kelmora::ObjectPtr getBuilding() const { return _building.lock(); }

 protected:
  kelmora::ObjectPtr asObject() override { return sharedFrom(this); }

 private:
  std::weak_ptr<kelmora::Object> _building;
};

}  // namespace korvane

// An information popup class of that name, made with its building.
#define KOR_INFO_POPUP(NAME)                                                         \
  class NAME : public InfoPopup {                                                    \
    KEL_CLASS(NAME, "korvane.ui.hud.buildings." #NAME, InfoPopup)                    \
   public:                                                                           \
    explicit NAME(const kelmora::ObjectPtr& building) : InfoPopup(building, #NAME) {} \
  };
