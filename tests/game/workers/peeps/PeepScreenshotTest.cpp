// Workers drawn headless on the map's layer: one of every look, each walking a few cells in its
// own direction, so a person can see on build/screenshots/peeps/workers.png that each shows its
// figure part and faces its heading.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "game/workers/peeps/Peep.h"
#include "game/workers/units/UnitTestSupport.h"
#include "kelmora/foundation/config/Config.h"
#include "platform/core/Random.h"
#include "platform/gfx/Stage.h"
#include "platform/gfx/Window.h"

namespace korvane {
namespace {

using kelmora::MapPair;
using kelmora::Value;

class WalkingPeep : public Peep {
 public:
  using Peep::Peep;
  void walkTo(const MapPair& target) {
    stopIdling();
    if (auto path = _createPathTo(target)) {
      setPath(std::move(*path));
      _currentAnimation = "walk";
    }
  }
  void step(double dt) {
    _walkNextStep();
    _unitUpdate(dt);
  }
};

class PeepScreenshotTest : public test::WalkingTest {};

TEST_F(PeepScreenshotTest, EveryLookWalksInItsOwnDirection) {
  constexpr int W = 768, H = 384;
  ASSERT_TRUE(openWindow("peeps", W, H));

  std::vector<std::shared_ptr<WalkingPeep>> peeps;
  const char* types[] = {"worker", "engineer", "scientist"};
  const MapPair targets[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  int n = 0;
  for (const char* sex : {"male", "female"}) {
    for (const char* type : types) {
      for (int look = 1; look <= 2; ++look) {
        auto peep = std::make_shared<WalkingPeep>(ground, nullptr);
        peep->setIdentity(Value::record(
            {{"sex", sex}, {"firstNameId", 1}, {"lastNameId", 1}, {"lookId", look}, {"mottoId", 1}}));
        peep->_initializeIdentity(type);
        peep->loadConfig(type, Value::record({{"speed", 1}}));
        // Four columns 256 units apart, three rows 128 units apart.
        const MapPair cell{double(10 + (n % 4) * 2 - (n / 4) * 2), double(30 + (n % 4) * 2 + (n / 4) * 2)};
        const MapPair c = centre(cell.x, cell.y);
        peep->prop->setLoc(c.x, c.y);
        const MapPair d = targets[n % 4];
        peep->walkTo({cell.x + d.x * 3, cell.y + d.y * 3});
        peeps.push_back(peep);
        ++n;
      }
    }
  }
  for (int i = 0; i < 30; ++i) {
    kelmora::Engine::get().step(1.0 / 30);
    for (auto& p : peeps) p->step(1.0 / 30);
  }
  for (auto& p : peeps) {
    EXPECT_TRUE(p->isWalking());
    EXPECT_EQ(p->getPriority(), map->getYLocPriorityForWorldPos(p->prop->getLoc().y));
  }
  const Shot shot = shoot(peeps, W, H);
  // Every figure is drawn where its worker stands (the generated frames are opaque).
  for (auto& p : peeps) {
    const auto loc = p->prop->getLoc();
    EXPECT_TRUE(shot.drawn(loc.x, loc.y + 30)) << p->getLook()["animation"].asString();
  }
  EXPECT_TRUE(saveShot("workers.png"));
}

}  // namespace
}  // namespace korvane
