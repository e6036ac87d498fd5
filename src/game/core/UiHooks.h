#pragma once
// What the player, the merchant and the economy ledger ask of the layers above the game core: the
// building selection, crate controller and merchant ship of the colony map, and the popups of the
// UI shell. Those layers build on the core, so the core cannot call them itself; the game controller's implementation, which sees them all,
// installs these hooks when it is built. Until then every hook does nothing and makes nothing.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/map/MapObject.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class RoadDesignerView;

// A crate on the colony map as its chest window sees it.
class ChestPack {
 public:
  virtual ~ChestPack() = default;
  // True while a chest window shows the crate (its countdown stands still meanwhile).
  virtual void setIsBeingInteractedWith(bool state) = 0;
  // Pays the crate's lock and opens it into the window.
  virtual void unlock(const std::shared_ptr<kelmora::Object>& window) = 0;
};

// The chest claim popup as the crate grants and the crates on the map fill it.
class ChestClaimView {
 public:
  virtual ~ChestClaimView() = default;
  // Adds granted-list entries to a 1-based page; a page keeps the first skin it is given.
  virtual void addToPage(int page, const kelmora::Value& entries, const kelmora::Value& skin) = 0;
  // As if its claim button had been pressed.
  virtual void claim() = 0;
  virtual void setSkin(const kelmora::Value& skin) = 0;
  // A locked window offers to unlock for the cost, or to cancel.
  virtual void setIsLocked(bool locked, double unlockCost) = 0;
  // The crate the window shows, marked as being interacted with until the window hides.
  virtual void setPack(const std::shared_ptr<ChestPack>& pack) = 0;
};

struct UiHooks {
  // Clears the building selection of the colony map.
  std::function<void()> deselectBuilding;
  // A building's warnings changed: the selection panel refreshes them while it shows that building.
  std::function<void(const kelmora::MapObject& building)> refreshSelectionPanel;
  // The station's build time left, for the selection row's countdown button while it shows.
  std::function<void(double secondsLeft)> showStationTimeLeft;
  // Pushes a popup on the popup stack.
  std::function<void(const std::shared_ptr<kelmora::Object>& popup)> pushPopup;
  // A message popup with one green "OK" button on the system layer.
  std::function<void(kelmora::LocalizedStringPtr title, kelmora::LocalizedStringPtr text)> showSystemMessage;
  // A message popup on the window stack with one sand "OK" button.
  std::function<void(kelmora::LocalizedStringPtr title, kelmora::LocalizedStringPtr text)> showWindowMessage;
  // The road designer's bottom HUD.
  std::function<std::shared_ptr<RoadDesignerView>()> newRoadDesignerView;
  // A new chest claim popup of the type, marked as a popup, calling done when it is finished.
  std::function<std::shared_ptr<kelmora::Object>(const kelmora::Value& chestType, const kelmora::Value& skin,
                                                 std::function<void()> done)>
      newChestClaimPopup;
  // The shared not-enough popup with the text.
  std::function<void(kelmora::LocalizedStringPtr text)> showNotEnough;
  // A message popup with one red "OK" (a placement refused near an alien hive).
  std::function<void(kelmora::LocalizedStringPtr title, kelmora::LocalizedStringPtr text)> showWarning;
  // A message popup on the popup stack with one "OK" (key "OK") of the button style ("GREEN",
  // "SAND", "RED"), with or without its close control.
  std::function<void(kelmora::LocalizedStringPtr title, kelmora::LocalizedStringPtr text, const std::string& style,
                     bool closeControl)>
      showMessage;
  // Hands a saved "building_buyer" menu state to the build menu, which restores the placement.
  std::function<void(const kelmora::Value& menuState)> restoreBuildingPlacement;
  // Starts placing a building as the build menu's pick of it would (the tutorial's first main
  // warehouse).
  std::function<void(const std::string& buildingId)> startBuying;
  // How many ship-part crates the crate controller of the colony map counts as opened.
  std::function<int()> openedShipPartPacks;
  // A new merchant ship on the colony map's object layer.
  std::function<std::shared_ptr<kelmora::MapObject>()> newMerchantShip;
  // The merchant window.
  std::function<std::shared_ptr<kelmora::Object>()> newMerchantPopup;
  // The report of the offline simulation: item type id -> count produced (above 0) and item type
  // id -> count eaten (below 0).
  std::function<std::shared_ptr<kelmora::Object>(const kelmora::Value& produced, const kelmora::Value& eaten)>
      newSimulationPopup;

  // The build menu's badges, after the daily goals' count changed.
  std::function<void()> updateBuildMenuIndicators;
  // The daily goals popup the build menu holds lists the new set (the stand-in popup lists none).
  std::function<void()> refreshDailygoalsPopup;

  // The marketplace window the build menu opened last redraws (the own listing arrived).
  std::function<void(const kelmora::Value& slotId)> refreshMarketplaceItem;
  // The not-enough popup for space cash: `price` asked, the missing part bought with credits,
  // which are deducted with the reason.
  std::function<void(double price, const std::string& reason)> showNotEnoughSpacecash;
  // Asks, once, whether the player enjoys the game (the game root's rating popups).
  std::function<void()> rateApp;
  // The shipyard stands: the wrecked ship's decoration goes for good.
  std::function<void()> removeWreckedShip;

  // --- asked by the login
  // One button of a system message popup: its id, its style ("GREEN", "RED", "SAND"), its title,
  // and its action, after which the popup closes.
  struct SystemButton {
    std::string id;
    std::string style;
    kelmora::LocalizedStringPtr title;
    std::function<void()> action;
  };
  // A message popup on the system layer without its close control.
  std::function<void(kelmora::LocalizedStringPtr title, kelmora::LocalizedStringPtr text, std::vector<SystemButton> buttons)>
      showSystemChoice;
  // The save conflict popup on the system layer for the answer (its stateSignature,
  // lastSavedTimestamp and social_popup); "Keep Local" calls keepLocal, "Use Server" useServer.
  std::function<void(const kelmora::Value& answer, std::function<void()> keepLocal, std::function<void()> useServer)>
      showDataConflict;

  // --- asked by the game core and the workers

  // --- asked by the colony

  // --- asked by the UI shell and the battles

  static UiHooks& get() {
    static UiHooks hooks;
    return hooks;
  }
};

}  // namespace korvane
