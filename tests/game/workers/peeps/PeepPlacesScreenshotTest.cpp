// Workers in their places drawn headless on the map's layer: standing about, inside a factory,
// building on a site, blocked by an unreachable home, resting at home, and back out of the
// factory. build/screenshots/peeps/places.png shows three figures (the idle one, the builder and
// the one that left the factory) where the six workers stand.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "game/workers/peeps/HomeFixture.h"
#include "platform/gfx/Stage.h"
#include "platform/gfx/Window.h"

namespace korvane {
namespace {

using kelmora::MapPair;
using kelmora::Value;

class PeepPlacesScreenshotTest : public test::HomeWorldTest {};

TEST_F(PeepPlacesScreenshotTest, OnlyWorkersOutsideBuildingsAndOnSitesAreDrawn) {
  constexpr int W = 768, H = 384;
  ASSERT_TRUE(openWindow("places", W, H));

  auto house = home({30, 55});
  auto cutOff = home({32, 57});
  auto factory = building<fakes::FakeProductionBuilding>("factory", MapPair{34, 58});
  auto site = building<fakes::FakeBuildingSite>("site", MapPair{36, 58});
  struct Shown {
    std::string place;
    bool drawn;
  };
  const std::vector<Shown> places = {{"idle", true},    {"factory", false}, {"site", true},
                                     {"blocked", false}, {"resting", false}, {"left the factory", true}};
  std::vector<std::shared_ptr<Peep>> peeps;
  for (std::size_t n = 0; n < places.size(); ++n) {
    // Three columns 256 units apart, two rows 128 units apart.
    const MapPair cell{double(10 + (n % 3) * 2 - (n / 3) * 2), double(30 + (n % 3) * 2 + (n / 3) * 2)};
    auto peep = worker("worker", cell);
    const std::string& place = places[n].place;
    if (place == "blocked") {
      cutOff->addResident(peep);
      cutOff->setReachable(false);
    } else {
      house->addResident(peep);
    }
    if (place == "factory" || place == "left the factory") peep->startWorking(factory);
    if (place == "left the factory") peep->stopWorking(factory);
    if (place == "site") peep->startWorking(site);
    if (place == "resting") peep->setResting();
    peeps.push_back(peep);
  }
  for (auto& p : peeps) frame(*p, 0.1);

  const Shot shot = shoot(peeps, W, H);
  for (std::size_t n = 0; n < places.size(); ++n) {
    const auto loc = peeps[n]->prop->getLoc();
    EXPECT_EQ(shot.drawn(loc.x, loc.y + 30), places[n].drawn) << places[n].place;
  }
  EXPECT_TRUE(saveShot("places.png"));
}

}  // namespace
}  // namespace korvane
