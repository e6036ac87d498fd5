// Workers drawn headless on the map's layer: one of every look, each walking a few cells in its
// own direction, so a person can see on build/screenshots/peeps/workers.png that each shows its
// figure part and faces its heading.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "game/map/peeps/Peep.h"
#include "game/map/units/UnitTestSupport.h"
#include "kelmora/config/Config.h"
#include "platform/core/Random.h"
#include "platform/gfx/Stage.h"
#include "platform/gfx/Window.h"

namespace korvane {
namespace {

using kelmora::MapPair;
using kelmora::Value;

// Opens up the path, animation and walking steps of a worker so the test can move it directly,
// without tasks, a home or the worker's own decisions getting in between.
class WalkingPeep : public Peep {
 public:
  using Peep::Peep;
  void walkTo(const MapPair& target) {
    stopIdling();
    // Without a path the worker stays where it is, and the isWalking() check later in the test
    // fails for it.
    if (auto path = _createPathTo(target)) {
      setPath(std::move(*path));
      _currentAnimation = "walk";
    }
  }
  void step(double dt) {
    // The next step of the path is chosen first, so that the unit update moves the worker along it
    // in the same frame.
    _walkNextStep();
    _unitUpdate(dt);
  }
};

class PeepScreenshotTest : public test::WalkingTest {};

TEST_F(PeepScreenshotTest, EveryLookWalksInItsOwnDirection) {
  constexpr int W = 768, H = 384;
  ASSERT_TRUE(kelmora::gfx::Window::get().open("peeps", W, H));
  camera->answer = true;
  const auto& layer = map->getObjectLayer();
  layer->setViewport(kelmora::gfx::Viewport::pixels(W, H));

  std::vector<std::shared_ptr<WalkingPeep>> peeps;
  const char* types[] = {"worker", "engineer", "scientist"};
  const MapPair targets[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  int n = 0;
  for (const char* sex : {"male", "female"}) {
    for (const char* type : types) {
      // Two sexes, three types and two looks make 2 * 3 * 2 = 12 workers, which fill the four
      // columns and three rows.
      for (int look = 1; look <= 2; ++look) {
        auto peep = std::make_shared<WalkingPeep>(ground, nullptr);
        peep->setIdentity(Value::record(
            {{"sex", sex}, {"firstNameId", 1}, {"lastNameId", 1}, {"lookId", look}, {"mottoId", 1}}));
        // The identity is set before it is initialised, so the look is the one named by the loops
        // and not a random draw.
        peep->_initializeIdentity(type);
        peep->loadConfig(type, Value::record({{"speed", 1}}));
        // Four columns 256 units apart, three rows 128 units apart.
        const MapPair cell{double(10 + (n % 4) * 2 - (n / 4) * 2), double(30 + (n % 4) * 2 + (n / 4) * 2)};
        const MapPair c = centre(cell.x, cell.y);
        peep->prop->setLoc(c.x, c.y);
        // The heading follows the column. Worker n = 5 has column 1 and row 1, starts at cell (10,
        // 34) and heads along (0, 1), so its target is (10, 37).
        const MapPair d = targets[n % 4];
        peep->walkTo({cell.x + d.x * 3, cell.y + d.y * 3});
        peeps.push_back(peep);
        ++n;
      }
    }
  }
  // Thirty steps of 1/30 make one second. The workers must still be on their way then, because a
  // figure that has arrived would no longer show its walking animation.
  for (int i = 0; i < 30; ++i) {
    kelmora::Engine::get().step(1.0 / 30);
    for (auto& p : peeps) p->step(1.0 / 30);
  }
  double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
  for (auto& p : peeps) {
    const auto loc = p->prop->getLoc();
    minX = std::min(minX, loc.x), maxX = std::max(maxX, loc.x);
    minY = std::min(minY, loc.y), maxY = std::max(maxY, loc.y);
  }
  auto cam = std::make_shared<kelmora::gfx::Camera>();
  // Measured after the walk, so the view is centred on where the workers are now and not on their
  // starting cells.
  cam->setLoc((minX + maxX) / 2, (minY + maxY) / 2 + 30);
  layer->setCamera(cam);
  for (auto& p : peeps) {
    EXPECT_TRUE(p->isWalking());
    // The drawing priority has to follow the y a worker has walked to, or figures would overlap in
    // the wrong order.
    EXPECT_EQ(p->getPriority(), map->getYLocPriorityForWorldPos(p->prop->getLoc().y));
  }

  auto& stage = kelmora::gfx::Stage::instance();
  stage.setRenderTable({layer});
  stage.setClearColor({0.1, 0.12, 0.1, 1});
  stage.render();
  kelmora::gfx::Image img = kelmora::gfx::Window::get().capture();
  auto at = [&](double x, double y) {
    // The camera's location lands on pixel (384, 191); y is flipped because image rows count from
    // the top.
    return img.at(static_cast<int>(W / 2 + x - cam->getLoc().x), static_cast<int>(H / 2 - 1 - (y - cam->getLoc().y)));
  };
  // Every figure is drawn where its worker stands (the generated frames are opaque).
  for (auto& p : peeps) {
    const auto loc = p->prop->getLoc();
    const auto colour = at(loc.x, loc.y + 30);
    // Compares with the clear colour set above, channel by channel, and names the worker's
    // animation when the pixel is still background.
    EXPECT_GT(std::abs(colour.r - 0.1) + std::abs(colour.g - 0.12) + std::abs(colour.b - 0.1), 0.2)
        << p->getLook()["animation"].asString();
  }

  const char* bin = std::getenv("KEL_BINARY_DIR");
  // Without the environment variable the path starts at build in the working directory.
  // create_directories makes missing parents and accepts a folder that is already there.
  const std::filesystem::path dir = std::filesystem::path(bin ? bin : "build") / "screenshots" / "peeps";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(kelmora::gfx::Window::get().saveScreenshot((dir / "workers.png").string()));
}

}  // namespace
}  // namespace korvane
