#pragma once
// The real-time space battle: one controller for the whole game (the root builds it and ticks it
// in its combat loop, every frame), running at most one battle at a time. The campaign, the PvP
// attack and the PvP replay start a battle with loadConfig; the controller creates its ships and
// stations, counts down 4 s, runs the battle clock, ticks every object, pauses and retreats, counts
// what was destroyed, ends the battle and, 2 s later on an engine timer that no pause stops,
// hands it to its owner (the campaign, or PvP), which judges the outcome. close() tears it down.
//
// States: idle -> (loadConfig) countdown -> (countdown over) in combat -> (finishCombat)
// finished -> (close) idle. Pause is a flag of its own: outside PvP it stops the root's update
// loops (so the tick stops); PvP battles and replays run on behind their pause popup.
//
// Battle objects never leave the lists while a step runs: they are marked and leave at the start
// of the next step, the last element taking each gap. Draws come from the game's seeded Random.
//
// CombatConfig keys read: time, bounds, cam_center, cam_zoom, cam_time, cam_ease, pvp, replay,
// ships, enemies, friends, player_pos, player_rot, player_no_anim, player_space_station,
// middle_of_battle, triggers. ShipConfigEntry keys read: shipId, items, max_health, id, pos,
// rot, team, ai, warp_in, extra, userId, defender. An entry whose shipId names no catalogue entry
// (PvP entries come from other players) creates nothing and is logged; the battle goes on.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game/core/Updatable.h"
#include "game/space/Ship.h"
#include "kelmora/foundation/touches/TouchReceiver.h"
#include "kelmora/map/GameObject.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/gfx/Layer.h"

namespace korvane {

class Trigger;
class Popup;
class ReplayController;

struct FightingArea {
  double minX = -5000, minY = -5000, maxX = 5000, maxY = 5000;
  bool contains(double x, double y) const { return minX <= x && x <= maxX && minY <= y && y <= maxY; }
  bool operator==(const FightingArea&) const = default;
};

class CombatController : public kelmora::Object, public kelmora::TouchReceiver {
  KEL_CLASS(CombatController, "game.space.CombatController", kelmora::Object)
 public:
  struct TEAMS {
    static constexpr int PLAYER = 1;
    static constexpr int ENEMY = 2;
  };
  struct EVENTS {
    static constexpr const char* CombatBegins = "space_combat_begins";
    static constexpr const char* MarkedEnemyShip = "marked_enemy_ship";
    static constexpr const char* ShipDestroyed = "ship_destroyed";
    static constexpr const char* SpaceStationDestroyed = "space_station_destroyed";
    static constexpr const char* ClosedCombat = "closed_combat";
  };
  static constexpr const char* PERMANENT_TRIGGER_FIRST_FIGHT = "first_space_fight";
  struct PRIORITIES {
    static constexpr double AttackMarker = 1050;
    static constexpr double MoveMarker = 10;
    static constexpr double Ship = 1000;
    static constexpr double ShipPointer = 1000;
  };
  // The tint laid on a new ship's colour slots by its team (team 1, else team 2).
  static kelmora::platform::gfx::Color teamTint(int team);
  // Minimum x, minimum y, maximum x, maximum y; the edges are inside.
  using Bounds = FightingArea;
  static constexpr Bounds DEFAULT_FIGHTING_AREA_BOUNDS{};
  static constexpr double COUNTDOWN = 4;
  static constexpr double HAND_OVER_DELAY = 2;
  // The camera may go this far beyond the fighting area.
  static constexpr double CAMERA_MARGIN = 1000;
  static constexpr double SOUND_DISTANCE = 7000;
  static constexpr const char* MUSIC = "combat";
  // The pointer rectangle's half-sizes are the screen's width and height divided by this.
  static constexpr double SHIP_POINTER_SCREEN_MULT = 2.2;
  // A pointer is fully visible this many pixels outside its rectangle.
  static constexpr double SHIP_POINTER_FADE = 50;
  static constexpr double FLY_HERE_PRIORITY = 5;
  // Pointer looks of own ships and of the others.
  static const kelmora::Value& PLAYER_SHIP_POINTER();
  static const kelmora::Value& ENEMY_SHIP_POINTER();

  // What the battle asks of the game root, which installs it: stopping and restarting its update
  // loops. Without it a pause only sets the flag.
  struct Host {
    std::function<void()> stopUpdates;
    std::function<void()> startUpdates;
  };

  CombatController();
  ~CombatController() override;
  void setHost(Host host) { _host = std::move(host); }

  // --- the battle's course -----------------------------------------------------------------------
  // The player's ship record (nil in PvP and replays), the configuration and the HUD's title.
  // Refused (logged) while a battle is loaded.
  void loadConfig(const kelmora::Value& playerShip, const kelmora::Value& cfg, const kelmora::Value& title = {});
  // Ends the countdown: in combat, "space_combat_begins" fires.
  void startCombat();
  void update(double deltaTime);
  void pause(bool noPopup = false);
  void unpause(bool fromPopup = false);
  void setCanPause(bool can) { _canPause = can; }
  bool canPause() const { return _canPause; }
  // The Android back key while in combat: closes the pause popup, or opens it.
  void handleBackButton();
  void retreat(bool forcedVictory = false);
  void finishCombat(bool forcedVictory = false);
  void close();
  // Releases the ships of a middle-of-battle opening.
  void dialogClosed(const kelmora::Value& ignored = {});
  // The tutorial's clock: frozen, neither time left nor combat time move and the HUD time is blank.
  void setFrozenTimeLeft(bool frozen);
  bool isTimeLeftFrozen() const { return _frozenTimeLeft; }
  double getTimeLeft() const { return _timeLeft; }
  double getCombatDuration() const { return _totalDuration - _timeLeft; }
  double getCombatTime() const { return _combatTime; }
  const std::optional<double>& getCountdown() const { return _countdown; }
  // What the HUD's clock shows: the countdown (3, 2, 1, "GO!"), then the time left as "mm:ss".
  const std::string& getTimeText() const { return _timeText; }
  void setReplaySpeed(double speed) { _replaySpeed = speed; }
  double getReplaySpeed() const { return _replaySpeed; }
  const std::shared_ptr<ReplayController>& getReplayController() const { return _replayController; }
  // Test seam: a recording or playback of the test's own.
  void setReplayControllerForTest(std::shared_ptr<ReplayController> replay) { _replayController = std::move(replay); }

  // --- objects -------------------------------------------------------------------------------------
  // A ship or station of the entry in the team; nothing (logged) for an entry whose shipId names
  // no catalogue entry. No pilot and no pointer: its callers give them.
  std::shared_ptr<Ship> createShip(const kelmora::Value& entry, int team, std::optional<Ship::Point> position = {},
                                   std::optional<double> heading = {}, bool showAtOnce = false);
  // In creation order (the list is indexable from 1 by the tutorial).
  const std::vector<std::shared_ptr<Ship>>& getObjects() const { return _objects; }
  // Leaves the list at the next in-combat step.
  void removeObject(const Ship& object);
  void addProjectile(const std::shared_ptr<kelmora::GameObject>& projectile);
  void removeProjectile(const std::shared_ptr<kelmora::GameObject>& projectile);
  const std::vector<std::shared_ptr<kelmora::GameObject>>& getProjectiles() const { return _projectiles; }
  // Updated with the battle; removed at once (its first occurrence).
  void addMiscObject(const std::shared_ptr<Updatable>& object);
  void removeMiscObject(const std::shared_ptr<Updatable>& object);
  // The world layer battle objects are drawn on: the colony map's first layer.
  kelmora::platform::gfx::LayerPtr getLayer() const;
  // Tests and the space map's scenes draw a battle on a layer of their own.
  void setLayer(kelmora::platform::gfx::LayerPtr layer) { _layer = std::move(layer); }
  const std::shared_ptr<Ship>& getPlayer() const { return _playerShip; }
  const std::shared_ptr<Ship>& getPlayerSpaceStation() const { return _playerStation; }
  const Bounds& getBounds() const { return _bounds; }
  // Two whole numbers, each drawn uniformly between the area's limits.
  Ship::Point getRandomPos() const;
  // Whether a world point may receive a tap order: inside the target area when there is one
  // (|dx| + |dy| <= distance), else inside the fighting area.
  bool isInBounds(double x, double y) const;

  bool isLoaded() const { return _loaded; }
  bool isInCombat() const { return _inCombat; }
  bool isPVP() const { return _pvp; }
  bool isReplay() const { return _replay; }
  bool isPaused() const { return _paused; }
  bool isPausedByPopup() const { return _pausedByPopup; }
  bool isMiddleOfBattle() const { return _middleOfBattle; }
  const std::shared_ptr<Popup>& getPausePopup() const { return _pausePopup; }
  const std::vector<std::shared_ptr<Trigger>>& getTriggers() const { return _triggers; }
  const kelmora::Value& getTitle() const { return _title; }

  // --- counts --------------------------------------------------------------------------------------
  // At the end of a death animation: counts it and fires its event.
  void onShipDestroyed(const std::shared_ptr<Ship>& ship);
  // Ships and stations of the team (of all teams without one) whose death animation has not ended.
  int getNumAliveShips(std::optional<int> team = std::nullopt) const;
  // Mission id -> number destroyed.
  std::map<std::string, int> getDestroyedShipIds(int team) const;
  int getAmountOfShipsDestroyed(int team) const;
  int getAmountOfSpaceStationsDestroyed(int team) const;
  int getTotalAmountOfShips(int team) const;

  // --- the player's orders -------------------------------------------------------------------------
  // A single still tap in combat: on an enemy ship it marks (or un-marks) the attack target,
  // anywhere else in bounds it sends the player's ship there. A tap that gives no order is not
  // consumed, so the camera still gets it; one refused only because the ship warps out is.
  bool handleTouch(const std::shared_ptr<kelmora::Touch>& touch) override;
  // The order of a tap at the world point (the tap's checks passed).
  void giveOrder(double x, double y);
  void setPlayerInputEnabled(bool enabled) { _playerInputEnabled = enabled; }
  bool isPlayerInputEnabled() const { return _playerInputEnabled; }
  // A tap then counts only within |dx| + |dy| <= distance of the point; unless noMarker, a
  // fly-here marker stands there. No point clears the target (and leaves the marker).
  struct TargetPosition {
    double x = 0, y = 0, distance = 0;
    bool marker = true;
  };
  void setTargetShipPosition(std::optional<double> x, std::optional<double> y, std::optional<double> distance,
                             bool noMarker = false);
  const std::optional<TargetPosition>& getTargetShipPosition() const { return _target; }
  // The fly-here marker of the last target that made one, while it stands; removing it is for a
  // step that ends before the ship got there (skipped), whose marker would stand on.
  std::shared_ptr<kelmora::GameObject> getFlyHereMarker() const { return _flyHere.lock(); }
  void removeFlyHereMarker();
  void setClickableShip(const std::shared_ptr<Ship>& ship) { _clickableShip = ship; }
  bool canClickOnShip(const std::shared_ptr<Ship>& ship) const;
  // The first listed object with a body whose bounding circle and one of whose collision circles
  // hold the point; none elsewhere.
  std::shared_ptr<Ship> shipAt(double x, double y) const;
  // The ship's off-screen pointer on the HUD's layer, hidden until the next step places it.
  void createShipPointer(const std::shared_ptr<Ship>& ship, const kelmora::Value& look);
  void createShipPointer(const std::shared_ptr<Ship>& ship, bool own) {
    createShipPointer(ship, own ? PLAYER_SHIP_POINTER() : ENEMY_SHIP_POINTER());
  }
  struct ShipPointer {
    std::shared_ptr<kelmora::GameObject> object;
    std::weak_ptr<Ship> ship;
  };
  const std::vector<ShipPointer>& getShipPointers() const { return _pointers; }
  const std::shared_ptr<kelmora::GameObject>& getMoveMarker() const { return _moveMarker; }
  const std::shared_ptr<kelmora::GameObject>& getAttackMarker() const { return _attackMarker; }
  // The markers' and pointers' per-step work: orders that ended drop their markers, pointers
  // follow their ships to the screen's edge.
  void updateOrders();
  // Places one pointer for a ship at the offset (screen pixels from the centre) on a screen of
  // half-size (hw, hh).
  static void placePointer(kelmora::GameObject& pointer, double ox, double oy, double hw, double hh);

 private:
  void loadPvp(const kelmora::Value& cfg);
  void loadCampaign(const kelmora::Value& playerShip, const kelmora::Value& cfg);
  void _createTriggers(const kelmora::Value& records);
  void step(double step, double frameDelta);
  void cleanUp();
  void showTime(double seconds);
  void stopLoops();
  void startLoops();
  void leaveTouchChain();
  void handOver(bool forcedVictory);
  void startCamera(const kelmora::Value& cfg);
  std::shared_ptr<kelmora::GameObject> makeMarker(double x, double y, double priority, const char* appear);
  void removeMoveMarker();
  void removeAttackMarker();
  // Every frame: the attack marker follows its target, both markers keep their size on screen.
  void followMarkers();
  void clearOrders();

  Host _host;
  bool _loaded = false;
  bool _inCombat = false;
  bool _pvp = false;
  bool _replay = false;
  bool _middleOfBattle = false;
  kelmora::Value _replayEvents;
  kelmora::Value _title;
  Bounds _bounds;
  std::vector<std::shared_ptr<Ship>> _objects;
  std::set<const Ship*> _objectsToRemove;
  std::vector<std::shared_ptr<kelmora::GameObject>> _projectiles;
  std::set<const kelmora::GameObject*> _projectilesToRemove;
  std::vector<std::shared_ptr<Updatable>> _miscObjects;
  std::shared_ptr<Ship> _playerShip;
  std::shared_ptr<Ship> _playerStation;
  bool _paused = false;
  bool _pausedByPopup = false;
  std::shared_ptr<Popup> _pausePopup;
  bool _canPause = true;
  double _timeLeft = 0;
  double _totalDuration = 0;
  double _combatTime = 0;
  std::optional<double> _countdown;
  bool _frozenTimeLeft = false;
  std::string _timeText;
  std::string _shownTimeText;
  double _replaySpeed = 1;
  int _shipIndexCounter = 0;
  std::map<int, int> _shipsPerTeam;
  std::map<int, int> _destroyedShips;
  std::map<int, int> _destroyedStations;
  std::map<int, std::map<std::string, int>> _destroyedIds;
  std::vector<std::shared_ptr<Trigger>> _triggers;
  bool _playerInputEnabled = true;
  std::optional<TargetPosition> _target;
  std::weak_ptr<kelmora::GameObject> _flyHere;
  std::weak_ptr<Ship> _clickableShip;
  std::shared_ptr<kelmora::GameObject> _moveMarker;
  std::shared_ptr<kelmora::GameObject> _attackMarker;
  std::vector<ShipPointer> _pointers;
  kelmora::platform::gfx::LayerPtr _layer;
  std::shared_ptr<ReplayController> _replayController;
  kelmora::TimerPtr _handOver;
  bool _inTouchChain = false;
};

}  // namespace korvane
