#pragma once
// Ground battles on the shared fake colony (ColonyPeepTest) in the UI shell's test world, with the
// battle controller as the root builds it: set up with the world, the world's ground battle, its
// HUD the colony map's battle screen. fresh() starts all of it anew, as a new test would.

#include <memory>

#include "fakes/FakeUiWorld.h"
#include "game/battle/BattleController.h"
#include "game/battle/BattleUI.h"
#include "game/workers/peeps/ColonyPeepTest.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/core/Singleton.h"

namespace korvane::test {

class BattleWorldTest : public ColonyPeepTest {
 protected:
  void SetUp() override {
    // Before the colony, which then stands in this world.
    makeWorld();
    ColonyPeepTest::SetUp();
  }
  void fresh() {
    colony.reset();
    battleController.reset();
    world.reset();
    kelmora::Engine::resetForTest();
    kelmora::Services::get().resetAll();
    kelmora::Random::seed(kelmora::Random::kDefaultSeed);
    makeWorld();
    colony = std::make_unique<fakes::FakeColony>(40);
  }

  fakes::FakeUiWorld& game() { return *world; }
  BattleController& battles() { return *battleController; }

  std::shared_ptr<fakes::FakeUiWorld> world;
  std::shared_ptr<BattleController> battleController;

 private:
  void makeWorld() {
    world = std::make_shared<fakes::FakeUiWorld>();
    battleController = std::make_shared<BattleController>();
    battleController->initialize();
    world->setGroundBattle(battleController);
    world->setBattleScreen(battleController->getBattleUI());
  }
};

}  // namespace korvane::test
