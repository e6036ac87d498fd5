#pragma once
// What the colony's layers and the game root ask of the space game: its battle and, as they
// arrive, its screens (the combat HUD, the space map and its HUD, the campaign and PvP popups,
// the ship designer). The space game sits above the colony's UI, so the layers below reach it only
// through this interface; the space game implements it and the root installs it in the world.
// Until then (a lower layer's tests on a bare world) nobody asks and no battle runs.

#include <memory>

#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class SpaceScreens {
 public:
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

  // --- the space map's HUD and its PvP opponents ---
  // The space map's HUD, made on the first ask and the same one after; the map keeps it.
  virtual std::shared_ptr<class SpaceHud> getSpaceHud() { return nullptr; }
  // The HUD's show (push: the map opens) and hide (pop: the map closes).
  virtual void showSpaceHud(bool /*push*/) {}
  virtual void hideSpaceHud(bool /*pop*/) {}
  // The map's opponents: a new list (user id -> opponent record), the query for one, and the
  // clearing when the map closes with its objects destroyed.
  virtual void updateEnemyShips(const kelmora::Value& /*enemies*/) {}
  virtual void queryEnemies() {}
  virtual void clearEnemies() {}
  // A tap on an opponent marker (an object of id "enemy"): selects a ready one and opens its
  // attack tooltip; false when the marker takes no tap.
  virtual bool selectEnemy(const std::shared_ptr<kelmora::Object>& /*marker*/) { return false; }
  // Clears the opponent selection and hides the attack tooltip.
  virtual void clearEnemySelection() {}
};

}  // namespace korvane
