#pragma once
// A nest of aliens on the colony map: a 5 by 6 footprint that forbids building within its block
// radius, keeps a population of aliens wandering about it, regenerates its health, brings dead
// aliens back one at a time, and goes only when a ground battle exterminates it (body dead, no
// alien left on the map or in reserve), which pays its reward.
//
// Hives are never bought: they come only from a save (the default save holds a new colony's). The
// free walkable cells of the blocked area, and the entrances drawn from them, are built once the
// whole colony and its reach are loaded (onDeserialized). Aliens are not saved one by one: the
// record keeps, per kind, the active ones plus the reserve, and a load puts them all in reserve.
//
// Its aliens and the workers sent against it see it as a HiveArea (the workers' library).

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/buildings/MapObjectHooks.h"
#include "game/buildings/MapObjectType.h"
#include "game/workers/units/HiveArea.h"
#include "kelmora/map/MapObject.h"
#include "kelmora/map/MapTypes.h"
#include "kelmora/foundation/serialization/Serializable.h"

namespace korvane {

class Alien;
class BattleModule;
class BuildingMap;

class AlienHive : public kelmora::MapObject,
                  public TypedMapObject,
                  public kelmora::Serializable,
                  public Selectable,
                  public HiveArea {
  KEL_CLASS(AlienHive, "korvane.game.map.objects.AlienHive", kelmora::MapObject)
  KOR_MAP_OBJECT_TYPE("alien_hive")
 public:
  static constexpr int ENTRANCES = 4;
  static constexpr std::array<double, 4> DEFAULT_COLOR{1, 1, 1, 1};
  // The share of a cell that the aliens' wandering ellipse gives each cell of the radius.
  static constexpr double WORLD_RADIUS_SHARE = 0.66;

  using AlienList = std::vector<std::shared_ptr<Alien>>;
  // Kind to count, in the configuration's order.
  using KindCounts = std::vector<std::pair<std::string, int>>;

  // On the layer, standing on the map controller's colony map.
  explicit AlienHive(kelmora::platform::gfx::LayerPtr layer);
  // On the colony map's object layer.
  static std::shared_ptr<AlienHive> create();

  // The map object, then the hive's values from its record (full health, alive, nothing active
  // or in reserve, out of battle).
  void loadConfig(const kelmora::Value& id, const kelmora::Value& record, int variation, int rotation);

  kelmora::Value serialize() override;
  // The record named by `id` of the hives table; one that names none destroys the hive (logged),
  // so the load leaves it out.
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;
  // The blocked area and the entrances; any active alien goes to a blocked cell.
  void onDeserialized() override;
  void onMapAdd() override;
  // One step of the hive: regeneration, spawning from the reserve, the respawn timer.
  void update(double deltaTime) override;
  void destroy() override;

  int getBlockRadius() const { return _blockRadius; }
  const kelmora::MapPair& getBlockRadiusWorld() const override { return _blockRadiusWorld; }
  kelmora::MapPair getCentreWorld() const override { return worldOfCell(getCenterCellPos()); }
  std::string getName() const;
  std::array<double, 4> getDefaultColor() const override { return DEFAULT_COLOR; }
  // Nothing: demolishing a hive leaves no wreckage.
  kelmora::Value getRemains() const;
  const std::map<std::string, AlienList>& getAliens() const { return _aliens; }
  const kelmora::Value& getReward() const { return _reward; }
  const KindCounts& getConfiguredAliens() const { return _configured; }
  int getReserve(const std::string& kind) const;
  int getTotalAlienAmount() const;
  int getAlienAmount() const;
  int getMaxActiveAliens() const { return _maxActiveAliens; }

  void setInBattle(bool inBattle);
  bool isInBattle() const override { return _inBattle; }
  bool isAlive() const { return _alive; }
  double getHealth() const { return _health; }
  void setHealth(double health) { _health = health; }
  double getMaxHealth() const { return _maxHealth; }
  double getHealthPercentage() const;
  const std::optional<std::string>& getPendingRespawn() const { return _respawnKind; }
  double getRespawnTimer() const { return _respawnTimer; }

  // An alien's health is gone: off the active list, then the extermination check.
  void alienKilled(const Alien& alien) override;
  // The hive body's health is gone.
  void onDied();
  void onSelected() override;
  void onDeselected() override;
  void showRing();
  void hideRing();

  // A uniformly random free cell of the blocked area; nothing before it is built or when it has
  // no free cell.
  std::optional<kelmora::MapPair> getRandomCellInBlockedArea() override;
  // A uniformly random entrance; nothing without entrances.
  std::optional<kelmora::MapPair> getRandomEntrance() override;
  const std::vector<kelmora::MapPair>& getBlockedCells() const { return _blockedCells; }
  const std::vector<kelmora::MapPair>& getEntrances() const { return _entrances; }
  // Whether a walker may stand on the cell (the reach's walkable tile kinds).
  bool isWalkableCell(const kelmora::MapPair& cell) const override;
  // The cell under a world point of the colony map.
  kelmora::MapPair cellAtWorld(const kelmora::MapPair& world) const override;
  // The world position of the cell's centre.
  kelmora::MapPair worldOfCell(const kelmora::MapPair& cell) const override;
  std::shared_ptr<BuildingMap> getColonyMap() const { return _colonyMap.lock(); }

  // Weighted draw: the first entry whose weight covers a whole number drawn from 1 to the sum;
  // nothing when the weights sum to 0.
  static std::optional<std::string> drawByWeight(const KindCounts& weights);

  // The combat state of the hive body during a battle.
  std::shared_ptr<BattleModule> battleModule;

  // While one lives, the aliens hives spawn build their figures when first shown: the catch-up of
  // a load fills every hive at once, before any frame, and most hives lie out of view.
  class FiguresWhenShown {
   public:
    FiguresWhenShown();
    ~FiguresWhenShown();
    FiguresWhenShown(const FiguresWhenShown&) = delete;
    FiguresWhenShown& operator=(const FiguresWhenShown&) = delete;
  };

 private:
  void spawnAlien(const std::string& kind);
  void checkExterminated();
  void buildBlockedArea();
  void playOn(const char* layerName, const char* animation);

  std::weak_ptr<BuildingMap> _colonyMap;
  KindCounts _configured;
  std::map<std::string, AlienList> _aliens;
  std::map<std::string, int> _reserve;
  bool _inBattle = false;
  kelmora::Value _reward;
  int _blockRadius = 0;
  kelmora::MapPair _blockRadiusWorld;
  std::vector<kelmora::MapPair> _blockedCells;
  bool _blockedAreaBuilt = false;
  std::vector<kelmora::MapPair> _entrances;
  int _maxActiveAliens = 0;
  bool _alive = true;
  double _maxHealth = 0;
  double _health = 0;
  double _regeneration = 0;
  double _respawnTimer = 0;
  std::optional<std::string> _respawnKind;
  bool _exterminated = false;
};

}  // namespace korvane
