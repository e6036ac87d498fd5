#pragma once
// The world of a test of the UI shell or of the battles, without the game root: a colony world
// (fakes/FakeColony.h) with the controllers of the core, the workers and the colony, and what else
// the root builds for the shell: the story's controllers (the dialogue queue, the tips, the
// one-time dialogues, the cutscenes) answering the dialogue and tip requests, and the shell's
// UiHooks entries. The switch to the space map and the world's drawing, which only the root does,
// are counted instead; the sync controller is a recording one with a game client.
//
// Make it with std::make_shared and keep it for the whole test, like a ColonyWorld.

#include <memory>
#include <utility>
#include <vector>

#include "fakes/FakeColony.h"
#include "fakes/FakeRequests.h"
#include "game/core/GroundBattleRequests.h"
#include "game/core/player/Credentials.h"
#include "game/ui/ShellHooks.h"
#include "game/ui/story/CutsceneController.h"
#include "game/ui/story/DynamicDialogController.h"
#include "game/ui/story/DynamicTipController.h"
#include "game/ui/story/TutorialWrapper.h"
#include "kelmora/foundation/network/GameClient.h"
#include "kelmora/foundation/network/NetSync.h"

namespace korvane::fakes {

class FakeUiWorld : public ColonyWorld {
 public:
  FakeUiWorld() {
    // In the root's order.
    _tutorialWrapper = std::make_shared<TutorialWrapper>();
    _dynamicTipController = std::make_shared<DynamicTipController>();
    _dynamicDialogController = std::make_shared<DynamicDialogController>();
    _cutsceneController = std::make_shared<CutsceneController>();
    _dynamicDialogController->initialize();
    setDialogRequests(_tutorialWrapper);
    setTipRequests(_dynamicTipController);
    _syncRequests = sync;
    installShellHooks();
  }

  // The one-time dialogues, which no world handle reaches.
  DynamicDialogController& dynamicDialogs() { return *_dynamicDialogController; }
  void toggleSpaceMap() override { ++spaceMapToggles; }
  void setWorldRendering(bool on) override { worldRendering.push_back(on); }

  // Recording sync requests with a game client and the player's credentials, as the sync
  // controller has them; offline only when told.
  std::shared_ptr<FakeSyncRequests> sync = [] {
    auto fake = std::make_shared<FakeSyncRequests>();
    static kelmora::NetSync quietSink;  // the client's events go nowhere, as before a sync sink
    fake->client = std::make_shared<kelmora::GameClient>(&quietSink);
    fake->credentials = std::make_shared<Credentials>();
    return fake;
  }();
  int spaceMapToggles = 0;
  // Each switch of the world's drawing, in order.
  std::vector<bool> worldRendering;

 private:
  std::shared_ptr<DynamicDialogController> _dynamicDialogController;
};

}  // namespace korvane::fakes
