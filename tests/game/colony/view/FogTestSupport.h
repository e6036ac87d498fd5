#pragma once
// The exploration fog on a real colony map with real GL, built on a fixture whose world holds the
// map: the colony tests' own (FogTestOn<ColonyTest>) or the root's tests'.

#include <gtest/gtest.h>

#include <memory>

#include "game/colony/BuildingMap.h"
#include "game/colony/ColonyTestSupport.h"
#include "game/colony/MapController.h"
#include "game/colony/view/ExplorationFog.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/map/WorldTestSupport.h"
#include "platform/core/Engine.h"
#include "platform/gfx/Window.h"
#include "support/TestFolders.h"

namespace korvane::test {

// A colony map of 64 grid columns by 128 rows (8192 by 6144 world units) with the shipped fog
// settings but a smaller mask, its fog built, in the map controller of the base fixture's world.
template <typename Base>
class FogTestOn : public Base {
 protected:
  static constexpr int kResolution = 256;
  static constexpr double kColumns = 64, kRows = 128;

  void SetUp() override {
    if (!kelmora::test::bundleHas("fog/FOW_cutter.png")) GTEST_SKIP() << "the bundle is not assembled";
    // The animation steps on the engine's own clock; the wall clock stays the fixture's.
    kelmora::Engine::resetForTest();
    kelmora::Clocks::setWall(this->wall);
    ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("fog", 320, 240));
    kelmora::test::useGeneratedBundle();
    Value settings = kelmora::test::bundleConfig("settings/presentation");
    Value fogSettings = settings["exploration_fog"];
    fogSettings.set("resolution", kResolution);
    kelmora::config().set("exploration_fog", fogSettings);
    kelmora::config().set("camera", settings["camera"]);
    auto controller = std::make_shared<MapController>();
    map = controller->getMap();
    map->initMapObjectGrid({}, {kColumns, kRows}, {128, 96}, kelmora::MapBox{{0, 64}, {200, 200}}, 5,
                           BuildingMap::TILES::Buildable);
    map->initGrid();
    this->game().setMapController(controller);
    fog = map->getFog();
    fog->initialize(map->getObjectLayer(), *map);
  }

  // The mask's red channel (1 fog, 0 explored) at grid coordinates.
  static double red(const kelmora::platform::gfx::Image& mask, double gx, double gy) {
    const double x = (gx - 0.5) / (kColumns - 1) * kResolution;
    const double yUp = (gy - 0.5) / (kRows - 1) * kResolution;
    return mask.at(static_cast<int>(x), kResolution - 1 - static_cast<int>(yUp)).r;
  }
  MapPair grid(const MapPair& cell) const { return map->getCellToGridCoords(cell.x, cell.y); }

  std::shared_ptr<BuildingMap> map;
  std::shared_ptr<ExplorationFog> fog;
};

}  // namespace korvane::test
