#pragma once
// The ship designer for the main ship and the space station, built on its first show. Until it
// arrives it keeps which ship and tab it was given, whether it shows, and the tutorial's locks.

#include "game/core/CallLog.h"
#include "game/core/GameEvents.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "game/ui/hud/BottomHud.h"

namespace korvane {

class ShipDesigner : public kelmora::Object, public BottomHud, public CallLog {
  KEL_CLASS(ShipDesigner, "korvane.ui.ShipDesigner", kelmora::Object)
 public:
  struct EVENTS {
    static constexpr const char* ShipUpgraded = GameEvents::SHIP_UPGRADED;
    static constexpr const char* Closed = GameEvents::CLOSED_SHIP_DESIGNER;
  };
  struct TYPE {
    static constexpr int Ship = 1;
    static constexpr int SpaceStation = 2;
  };
  // On the bottom-HUD stack it only keeps whether it shows.
  void show(const kelmora::platform::gfx::LayerPtr&) override { _showing = true; }
  void hide() override { _showing = false; }
  bool handleTouch(const kelmora::TouchPtr&) override { return false; }
  bool isShowing() const { return _showing; }
  void setShowing(bool showing) { _showing = showing; }
  void setShip(int type) {
    record("setShip", {type});
    _ship = type;
  }
  // An absent tab keeps the current one.
  void setTab(const kelmora::Value& tab) {
    record("setTab", {tab});
    if (!tab.isNil()) _tab = tab;
  }
  // 0 before the first setShip.
  int getShip() const { return _ship; }
  const kelmora::Value& getTab() const { return _tab; }

  // --- tutorial locks ---------------------------------------------------------------------------
  // False hides the close control and the ship tooltip and refuses closing.
  void setCanClose(bool can) {
    record("setCanClose", {can});
    _canClose = can;
  }
  bool canClose() const { return _canClose; }
  void setTabLockState(bool locked) {
    record("setTabLockState", {locked});
    _tabsLocked = locked;
  }
  bool areTabsLocked() const { return _tabsLocked; }
  // Only parts with that id (and a level not above the ship's) can be dragged; a given tab is
  // switched to first.
  void setDesiredPartDragId(const kelmora::Value& partId, const kelmora::Value& tab = {}) {
    record("setDesiredPartDragId", {partId, tab});
    if (!tab.isNil()) _tab = tab;
    _desiredPartDragId = partId;
  }
  // Every part can be dragged again; the drag example goes.
  void resetDesiredPartDragId() {
    record("resetDesiredPartDragId");
    _desiredPartDragId = {};
  }
  const kelmora::Value& getDesiredPartDragId() const { return _desiredPartDragId; }
  // Locks or unlocks the slots.
  void setDisabledShipPartDrags(bool disabled) {
    record("setDisabledShipPartDrags", {disabled});
    _slotsLocked = disabled;
  }
  bool areSlotsLocked() const { return _slotsLocked; }

 private:
  bool _canClose = true;
  bool _tabsLocked = false;
  bool _slotsLocked = false;
  kelmora::Value _desiredPartDragId;
  bool _showing = false;
  int _ship = 0;
  kelmora::Value _tab;
};

}  // namespace korvane
