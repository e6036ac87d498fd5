#pragma once
// The world of a lower layer's test, without the game root: a GameWorld of the test's own that is
// the live one (GameWorld::instance()) from its construction to its end, so every test starts
// with empty registries, no player, no colony map, no controllers, no requests and every UiHooks
// entry empty. A test hands in only what it needs: a colony map whose free cells take objects,
// the controllers of the core and the workers (one by one, or all in the root's order), recording
// requests (fakes/FakeRequests.h), the player, and the plain state the root keeps up to date.
//
// Make it with std::make_shared and keep it for the whole test; the end of the test destroys the
// player, empties the registries and clears the hooks again (the hooks outlive every world).

#include <memory>
#include <utility>

#include "fakes/FakeRequests.h"
#include "fakes/FakeSpaceScreens.h"
#include "game/core/AdsController.h"
#include "game/core/GameWorld.h"
#include "game/core/Merchant.h"
#include "game/core/Player.h"
#include "game/core/Tapjoy.h"
#include "game/core/UiHooks.h"
#include "game/core/WonderBonusHelper.h"
#include "game/core/dailygoals/GameVersioningWrapper.h"
#include "game/core/player/KorvaneSocialController.h"
#include "game/core/player/TipController.h"
#include "game/core/space/PvpController.h"
#include "game/core/special/BuildingAnimationController.h"
#include "game/workers/peeps/PeepController.h"
#include "game/workers/tasks/TaskQueue.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/map/Map.h"
#include "kelmora/map/MapTypes.h"

namespace korvane::fakes {

class TestWorld : public GameWorld {
 public:
  TestWorld() { UiHooks::get() = UiHooks{}; }
  ~TestWorld() override {
    if (_player) _player->destroy();
    _player.reset();
    _units.clear();
    _mapObjects.clear();
    _mapObjectsByType.clear();
    _lastAddedTypeList = nullptr;
    UiHooks::get() = UiHooks{};
  }

  // A new world with every controller of the core and the workers (buildControllers).
  static std::shared_ptr<TestWorld> withControllers() {
    auto world = std::make_shared<TestWorld>();
    world->buildControllers();
    return world;
  }

  // --- the colony map ----------------------------------------------------------------------------
  // A colony map of cells x cells (128 x 96 each) whose free cells take objects, handed to the
  // registries as the root hands them the map controller's.
  kelmora::Map& makeColonyMap(double cells = 20) {
    auto map = std::make_shared<kelmora::Map>();
    map->clearPlacementFilter();
    map->initMapObjectGrid({}, {cells, cells}, {128, 96}, kelmora::MapBox{{0, cells}, {2 * cells, 2 * cells}}, 5, 1);
    map->initGrid();
    _colonyMap = map;
    return *map;
  }
  void setColonyMap(std::shared_ptr<kelmora::Map> map) { _colonyMap = std::move(map); }
  const std::shared_ptr<kelmora::Map>& sharedColonyMap() const { return _colonyMap; }

  // --- the controllers of the core and the workers ---------------------------------------------------
  // Every one of them, built and set up in the order and the way the root builds them.
  void buildControllers() {
    _gameVersioningWrapper = std::make_shared<GameVersioningWrapper>();
    _tapjoy = std::make_shared<Tapjoy>();
    _adsController = std::make_shared<AdsController>();
    _mainTaskQueue = std::make_shared<TaskQueue>();
    _peepController = std::make_shared<PeepController>();
    _pvpController = std::make_shared<PvpController>();
    _tipController = std::make_shared<TipController>();
    _socialController = std::make_shared<KorvaneSocialController>();
    // The space game posed, with its space map's fade and inventory.
    fakeSpaceScreens();
    _buildingAnimationController = std::make_shared<BuildingAnimationController>(*this);
    _bonusHelper = std::make_shared<WonderBonusHelper>();
    _bonusHelper->initialize();
    _merchant = Merchant::create();
    kelmora::Events::instance().addEventHandler(_socialController,
                                                {kelmora::AchievementService::EVENTS::CompletedAchievement, "startup_event"});
  }
  void setGameVersioningWrapper(std::shared_ptr<GameVersioningWrapper> c) { _gameVersioningWrapper = std::move(c); }
  void setTapjoy(std::shared_ptr<Tapjoy> c) { _tapjoy = std::move(c); }
  void setAdsController(std::shared_ptr<AdsController> c) { _adsController = std::move(c); }
  void setMainTaskQueue(std::shared_ptr<TaskQueue> c) { _mainTaskQueue = std::move(c); }
  void setPeepController(std::shared_ptr<PeepController> c) { _peepController = std::move(c); }
  void setSpaceMap(std::shared_ptr<SpaceMap> c) { _spaceMap = std::move(c); }
  void setBonusHelper(std::shared_ptr<WonderBonusHelper> c) { _bonusHelper = std::move(c); }
  void setMerchant(std::shared_ptr<Merchant> c) { _merchant = std::move(c); }

  // --- what the lower layers ask of the higher ones ----------------------------------------------------
  void setSyncRequests(std::shared_ptr<SyncRequests> r) { _syncRequests = std::move(r); }
  void setDialogRequests(std::shared_ptr<DialogRequests> r) { _dialogRequests = std::move(r); }
  void setTipRequests(std::shared_ptr<TipRequests> r) { _tipRequests = std::move(r); }
  void setGroundBattle(std::shared_ptr<GroundBattleRequests> r) { _groundBattle = std::move(r); }
  void setSpaceScreens(std::shared_ptr<SpaceScreens> r) { _spaceScreens = std::move(r); }
  // Recording requests, installed.
  std::shared_ptr<FakeSyncRequests> fakeSync() { return install(&TestWorld::setSyncRequests, _fakeSync); }
  std::shared_ptr<FakeDialogRequests> fakeDialogs() { return install(&TestWorld::setDialogRequests, _fakeDialogs); }
  std::shared_ptr<FakeTipRequests> fakeTips() { return install(&TestWorld::setTipRequests, _fakeTips); }
  std::shared_ptr<FakeGroundBattle> fakeGroundBattle() { return install(&TestWorld::setGroundBattle, _fakeBattle); }
  // The space game's battle, posed (the space game itself sits above the core).
  std::shared_ptr<FakeSpaceScreens> fakeSpaceScreens() { return install(&TestWorld::setSpaceScreens, _fakeSpace); }

  // --- the plain state the root keeps up to date ------------------------------------------------------
  // As the root's switch to the space map sets it at once (before its fade).
  void setSpaceMapOpen(bool open) { _openedSpaceMap = open; }
  void setColonyAge(double seconds) { _colonyAge = seconds; }
  // The root's tick: the resident timer and the colony age.
  void tick(double deltaTime) {
    _timeSinceLastResidentCreation += deltaTime;
    _colonyAge += deltaTime;
  }

 private:
  template <typename Fake, typename Setter>
  std::shared_ptr<Fake> install(Setter setter, std::shared_ptr<Fake>& kept) {
    if (!kept) {
      kept = std::make_shared<Fake>();
      (this->*setter)(kept);
    }
    return kept;
  }

  std::shared_ptr<FakeSyncRequests> _fakeSync;
  std::shared_ptr<FakeDialogRequests> _fakeDialogs;
  std::shared_ptr<FakeTipRequests> _fakeTips;
  std::shared_ptr<FakeGroundBattle> _fakeBattle;
  std::shared_ptr<FakeSpaceScreens> _fakeSpace;
};

}  // namespace korvane::fakes
