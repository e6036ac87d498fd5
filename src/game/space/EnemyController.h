#pragma once
// The PvP opponents of the space map: asks the server for them, takes the lists that come back
// and places, refreshes and removes their markers (Enemy) at the fixed places of
// `config.space_map.position_preset`, at most `max_pvp_ships` of them. The space map owns one for
// as long as it exists and clears it when it closes.
//
// A list is taken only while every marker is ready; one that comes while markers are still
// appearing is dropped, and so is one that comes while the space map is closed. Every opponent
// of a taken list gets a fresh marker at the lowest free place: a marker that the same user
// already had flies out first. Markers of opponents missing from the new list keep their place.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kelmora/foundation/events/Events.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class Enemy;
class OpponentMap;

class EnemyController : public kelmora::Object, public kelmora::EventHandler {
  KEL_CLASS(EnemyController, "korvane.game.spacemap.EnemyController", kelmora::Object)
 public:
  // Fired by the attack tooltip when the server refused an attack: the opponents are asked again.
  static constexpr const char* ATTACK_ERROR_EVENT = "attack_error_event";
  static constexpr int DEFAULT_MAX_PVP_SHIPS = 6;
  // Marker n (from 0) is drawn at BASE_PRIORITY + PRIORITY_STEP * n.
  static constexpr double BASE_PRIORITY = 100;
  static constexpr double PRIORITY_STEP = 5;

  static std::shared_ptr<EnemyController> create(std::weak_ptr<OpponentMap> map);
  explicit EnemyController(std::weak_ptr<OpponentMap> map);
  ~EnemyController() override;

  // Asks for `max_pvp_ships` opponents when the player's PvP state is Ready.
  void queryEnemies();
  // A map from user id to opponent record: refreshes the markers (see above).
  void updateEnemies(const kelmora::Value& enemies);
  // Forgets every opponent, marker and place (the markers were destroyed with the map's objects).
  void clear();
  void handleEvent(const std::string& event, const kelmora::Args& args) override;

  // --- the selection ---
  // Selects a ready marker (and deselects the one before); false for a marker that is not ready
  // or not one of this controller's.
  bool selectEnemy(const std::shared_ptr<Enemy>& enemy);
  void clearSelection();
  std::shared_ptr<Enemy> getSelectedEnemy() const { return _selected.lock(); }

  // --- state ---
  static int maxPvpShips();
  // Every opponent seen since the last clear, by user id; each with `visible`: in the latest list.
  const kelmora::Value& getPvpShips() const { return _pvpShips; }
  const std::map<std::string, std::shared_ptr<Enemy>>& getEnemies() const { return _enemiesMap; }
  std::shared_ptr<Enemy> getEnemy(const kelmora::Value& userId) const;
  // The user id in each place (1 to max_pvp_ships), none for a free place.
  const std::vector<std::optional<std::string>>& getPositions() const { return _positionMap; }

 private:
  static std::string key(const kelmora::Value& userId);
  bool anyNotReady() const;
  void placeEnemy(const std::string& user, const kelmora::Value& record, int slot, int count);

  std::weak_ptr<OpponentMap> _spaceMap;
  kelmora::Value _pvpShips = kelmora::Value::table();
  std::map<std::string, std::shared_ptr<Enemy>> _enemiesMap;
  std::vector<std::optional<std::string>> _positionMap;
  std::weak_ptr<Enemy> _selected;
  bool _registered = false;
};

}  // namespace korvane
