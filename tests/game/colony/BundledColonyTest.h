#pragma once
// The bundled colony map for tests of what stands on it: the source bundle's configuration and
// generated art, a player, the map controller with its grid, and the first starting area turned
// into explored buildable ground around `centre`, its fog cut away (a drawn map shows the fog
// wherever a window was open when the map was built). Skipped when the bundle is not assembled.
// Built on a fixture whose game() and player() the map and the player go into: the colony tests'
// own world (BundledColonyWorldTest) or, for the layers above, the game tests' (BundledColonyTest).

#include <gtest/gtest.h>

#include <memory>

#include "game/core/config/GameConfig.h"
#include "game/colony/ColonyTestSupport.h"
#include "game/colony/BuildingMap.h"
#include "game/colony/ColonyBundle.h"
#include "game/colony/ColonyGround.h"
#include "game/colony/buildings/Foundation.h"
#include "game/workers/peeps/Peep.h"
#include "game/colony/view/ExplorationFog.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/map/WorldTestSupport.h"
#include "kelmora/render/system/DeckService.h"

namespace korvane::test {

template <typename Base>
struct BundledColonyOn : Base {
  void SetUp() override {
    if (!colonyBundleAssembled()) GTEST_SKIP() << "the bundle is not assembled";
    loadGameConfiguration(sourceBundle());
    kelmora::test::useGeneratedBundle();
    kelmora::DeckService::instance().loadAtlasMetadataFromConfig(kelmora::config()["atlases"]);
    camera = std::make_shared<kelmora::test::FixedCamera>();
    kelmora::GameObject::setDefaultCamera(camera);
    this->player();
    auto controller = std::make_shared<MapController>();
    this->game().setMapController(controller);
    map = controller->getMap().get();
    map->initGrid();
    const Value area = kelmora::config()["default_unfogged_areas"][1];
    centre = {area[2].asNumber(), area[3].asNumber()};
    map->convertObjectGridAtCells(map->getCellsInRadius(centre, area[1].asNumber() + 3),
                                  {{BuildingMap::TILES::UnexploredBuildable, BuildingMap::TILES::Buildable}});
    if (const auto& fog = map->getFog()) fog->cutCell(centre, area[1].asNumber() + 3, true);
  }
  void TearDown() override { kelmora::GameObject::setDefaultCamera(nullptr); }

  // A worker of the shipped kind taken on as the site's construction staff.
  std::shared_ptr<Peep> staffWithWorker(colony::Foundation& site) {
    auto ground = std::make_shared<ColonyGround>(this->game().getMapController()->getMap());
    auto builder = std::make_shared<Peep>(ground, this->game().getMainTaskQueue());
    builder->generateIdentity("worker");
    builder->loadConfig("worker", kelmora::config()["peeps"]["worker"]);
    site.placeStaff(site.reserveStaffSlot("worker"), builder);
    return builder;
  }

  // A 1024x768 screen over `centre`, for tests that turn screen points into map points.
  void lookAtCentre() {
    const auto& layer = map->getObjectLayer();
    layer->setViewport(kelmora::platform::gfx::Viewport::pixels(1024, 768));
    auto view = std::make_shared<kelmora::platform::gfx::Camera>();
    const auto middle = map->getWorldPosFromCell(centre);
    view->setLoc(middle.x, middle.y);
    layer->setCamera(view);
  }

  std::shared_ptr<kelmora::test::FixedCamera> camera;
  BuildingMap* map = nullptr;
  MapPair centre;
};

// On the colony tests' own world.
using BundledColonyWorldTest = BundledColonyOn<ColonyTest>;

}  // namespace korvane::test
