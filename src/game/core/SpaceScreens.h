#pragma once
// What the colony's layers and the game root ask of the space game: its battle and, as they
// arrive, its screens (the combat HUD, the space map and its HUD, the campaign and PvP popups,
// the ship designer). The space game sits above the colony's UI, so the layers below reach it only
// through this interface; the space game implements it and the root installs it in the world.
// Until then (a lower layer's tests on a bare world) nobody asks and no battle runs.

#include <functional>
#include <memory>

#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class TemporaryInventory;

class SpaceScreens {
 public:
  struct EVENTS {
    // Fired at the end of every show of the space map.
    static constexpr const char* ShowingSpaceMap = "showing_space_map";
  };

  virtual ~SpaceScreens() = default;
  // Whether a space battle is under way: from the end of its countdown until it finishes.
  virtual bool isInCombat() const = 0;

  // --- the ship designer ---
  // Opens the designer of the main ship or of the station on a tab (absent: the one it had);
  // nothing when it already shows.
  virtual void showShipDesigner(bool /*station*/, const kelmora::Value& /*tab*/) {}
  virtual bool isShipDesignerShowing() const { return false; }

  // --- the combat HUD ---
  // Made once by the UI root, which stores it in the world; an OverlayScreen (game/core).
  virtual std::shared_ptr<kelmora::Object> createCombatHud() { return nullptr; }

  // --- the space map ---
  // The space stay: true from the first show after the map opens until it closes, its battles,
  // replays and ship-designer visits included. The player's purse, the economy and the tech tree
  // then record their changes in the temporary inventory.
  virtual bool isSpaceMapShowing() const { return false; }
  // The stay's pending changes; the space map's one inventory, null without a map.
  virtual std::shared_ptr<TemporaryInventory> getTemporaryInventory() const { return nullptr; }
  // The full-screen black fade (FadeOverlay): false, changing nothing, while a fade callback is
  // pending. Without a space map there is no cover and the callback runs at once.
  virtual bool setTargetAlpha(double /*alpha*/, std::function<void()> then = {}) {
    if (then) then();
    return true;
  }
  virtual bool canSetTargetAlpha() const { return true; }
  // Patches the space records into the stored save document (the sync controller's save while
  // the map shows).
  virtual void saveSpaceMap() {}
  // Fills the temporary inventory from a save's "temporaryInventory" record and hands it to the
  // player at once (the sync controller's load).
  virtual void loadTemporaryInventory(const kelmora::Value& /*record*/) {}
  // The PvP answers of the server: the opponents by user id, and the battles fought against the
  // player.
  virtual void updateEnemyShips(const kelmora::Value& /*enemies*/) {}
  virtual void showBattleDetails(const kelmora::Value& /*battles*/) {}
  // Opening and closing the scene: the map shows with its HUD pushed, and closing saves the
  // space records and destroys the scene.
  virtual void openSpaceMapScene() {}
  virtual void closeSpaceMapScene() {}

  // The live world's space game, or null (a bare world, or none installed).
  static SpaceScreens* current();
  // Whether the live world's space map shows.
  static bool spaceMapShowing();
  // The temporary inventory while the space map shows; null on the colony.
  static TemporaryInventory* showingInventory();

  // --- the campaign ---
  // The current campaign level: the number of the highest unlocked mission (10 per chapter
  // before it); 0 without a campaign. It caps ship upgrades and gates dialogues.
  virtual int getCampaignLevel() const { return 0; }
};

}  // namespace korvane
