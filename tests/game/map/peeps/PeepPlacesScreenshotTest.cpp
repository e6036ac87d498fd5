// Workers in their places drawn headless on the map's layer: standing about, inside a factory,
// building on a site, blocked by an unreachable home, resting at home, and back out of the
// factory. build/screenshots/peeps/places.png shows three figures (the idle one, the builder and
// the one that left the factory) where the six workers stand.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "game/map/peeps/HomeTestSupport.h"
#include "platform/gfx/Stage.h"
#include "platform/gfx/Window.h"

namespace korvane {
namespace {

using kelmora::MapPair;
using kelmora::Value;

// A named subclass of the home fixture, so the map, camera and fake buildings come ready made and
// the picture's test is reported as a suite of its own.
class PeepPlacesScreenshotTest : public test::HomeTest {};

TEST_F(PeepPlacesScreenshotTest, OnlyWorkersOutsideBuildingsAndOnSitesAreDrawn) {
  constexpr int W = 768, H = 384;
  ASSERT_TRUE(kelmora::gfx::Window::get().open("places", W, H));
  camera->answer = true;
  const auto& layer = map->getObjectLayer();
  layer->setViewport(kelmora::gfx::Viewport::pixels(W, H));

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
  // n % 3 is the column and n / 3 the row. For n = 4 both are 1, which gives cell (10 + 2 - 2, 30
  // + 2 + 2) = (10, 34). The wide spacing keeps a neighbour's figure away from the pixel probed
  // for a worker.
  for (std::size_t n = 0; n < places.size(); ++n) {
    // Three columns 256 units apart, two rows 128 units apart.
    const MapPair cell{double(10 + (n % 3) * 2 - (n / 3) * 2), double(30 + (n % 3) * 2 + (n / 3) * 2)};
    auto peep = worker("worker", cell);
    const std::string& place = places[n].place;
    if (place == "blocked") {
      cutOff->addResident(peep);
      // Reachability is switched off after the worker has moved in, and on a second house, so the
      // other five keep a home they can reach.
      cutOff->setReachable(false);
    } else {
      house->addResident(peep);
    }
    if (place == "factory" || place == "left the factory") peep->startWorking(factory);
    // Started and stopped again, so the case covers a figure that has to reappear, not one that
    // was outside all along.
    if (place == "left the factory") peep->stopWorking(factory);
    if (place == "site") peep->startWorking(site);
    if (place == "resting") peep->setResting();
    peeps.push_back(peep);
  }
  for (auto& p : peeps) frame(*p, 0.1);

  double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
  for (auto& p : peeps) {
    const auto loc = p->prop->getLoc();
    minX = std::min(minX, loc.x), maxX = std::max(maxX, loc.x);
    minY = std::min(minY, loc.y), maxY = std::max(maxY, loc.y);
  }
  auto cam = std::make_shared<kelmora::gfx::Camera>();
  // The view is centred on the middle of the workers' bounding box, raised by the same 30 units as
  // the probe point below.
  cam->setLoc((minX + maxX) / 2, (minY + maxY) / 2 + 30);
  layer->setCamera(cam);

  auto& stage = kelmora::gfx::Stage::instance();
  stage.setRenderTable({layer});
  stage.setClearColor({0.1, 0.12, 0.1, 1});
  stage.render();
  kelmora::gfx::Image img = kelmora::gfx::Window::get().capture();
  // World to pixel: the camera's location maps to (W / 2, H / 2 - 1) = (384, 191). The y term is
  // subtracted because world y grows upwards and image rows grow downwards.
  auto at = [&](double x, double y) {
    return img.at(static_cast<int>(W / 2 + x - cam->getLoc().x), static_cast<int>(H / 2 - 1 - (y - cam->getLoc().y)));
  };
  for (std::size_t n = 0; n < places.size(); ++n) {
    const auto loc = peeps[n]->prop->getLoc();
    const auto colour = at(loc.x, loc.y + 30);
    // The three channel differences from the clear colour are added up. Bare background gives
    // about 0, so a sum above 0.2 means that something was drawn 30 units above the worker's
    // location.
    const double difference = std::abs(colour.r - 0.1) + std::abs(colour.g - 0.12) + std::abs(colour.b - 0.1);
    EXPECT_EQ(difference > 0.2, places[n].drawn) << places[n].place;
  }

  const char* bin = std::getenv("KEL_BINARY_DIR");
  const std::filesystem::path dir = std::filesystem::path(bin ? bin : "build") / "screenshots" / "peeps";
  std::filesystem::create_directories(dir);
  // The checks above are EXPECTs, so the picture is still written when one of them fails and can
  // be looked at.
  EXPECT_TRUE(kelmora::gfx::Window::get().saveScreenshot((dir / "places.png").string()));
}

}  // namespace
}  // namespace korvane
