#pragma once
// The space game as the colony's layers and the game root see it (SpaceScreens): the battle's
// state and, as they arrive, the space game's screens. The root makes it over its battle and
// installs it in the world.

#include <memory>

#include "game/core/SpaceScreens.h"
#include "platform/core/Value.h"

namespace korvane {

class CombatController;
class ShipDesigner;

class SpaceGame : public SpaceScreens {
 public:
  explicit SpaceGame(std::weak_ptr<CombatController> combat) : _combat(std::move(combat)) {}
  bool isInCombat() const override;
  int getCampaignLevel() const override;

  // The opening of the ship designer: the player's menu state names it, it is made on its first
  // opening, and unless it shows already it gets the craft and the tab, goes on the bottom-HUD
  // stack, queues its instant tip and covers the space map.
  void showShipDesigner(bool station, const kelmora::Value& tab) override;
  bool isShipDesignerShowing() const override;
  // The combat HUD over the battle: its buttons pause, retreat and set replay speeds on it.
  std::shared_ptr<kelmora::Object> createCombatHud() override;
  const std::shared_ptr<ShipDesigner>& getShipDesigner() const { return _shipDesigner; }

  // The space map's services, forwarded to the world's map (none: as a bare world).
  bool isSpaceMapShowing() const override;
  std::shared_ptr<TemporaryInventory> getTemporaryInventory() const override;
  bool setTargetAlpha(double alpha, std::function<void()> then = {}) override;
  bool canSetTargetAlpha() const override;
  void saveSpaceMap() override;
  void loadTemporaryInventory(const kelmora::Value& record) override;
  void updateEnemyShips(const kelmora::Value& enemies) override;
  void showBattleDetails(const kelmora::Value& battles) override;
  void openSpaceMapScene() override;
  void closeSpaceMapScene() override;

 private:
  std::weak_ptr<CombatController> _combat;
  std::shared_ptr<ShipDesigner> _shipDesigner;
};

}  // namespace korvane
