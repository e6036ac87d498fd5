// The rows of place icons over a building: layout centred on the offset, faces of the workers
// present, a disabled display, and one frame read back (build/screenshots/badges/staff.png).
#include "game/workers/items/StaffDisplay.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "game/workers/peeps/Peep.h"
#include "game/workers/units/UnitTestSupport.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/render/system/DeckService.h"
#include "platform/gfx/Window.h"
#include "support/Screenshot.h"

namespace korvane {
namespace {

using kelmora::MapPair;
using kelmora::Value;

constexpr const char* kWorkerIcon = "ui/workers/worker_box/worker_box_worker_0_bg.png";
constexpr const char* kScientistIcon = "ui/workers/worker_box/worker_box_scientist_0_bg.png";

class StaffDisplayTest : public test::WalkingTest {
 protected:
  void SetUp() override {
    WalkingTest::SetUp();
    if (IsSkipped()) return;
    auto type = [](int level, const char* icon) {
      return Value::record({{"level", level}, {"speed", 1}, {"icons", Value::record({{"inactive", icon}})}});
    };
    kelmora::config().set("peeps", Value::record({{"worker", type(1, kWorkerIcon)},
                                                  {"engineer", type(2, kScientistIcon)},
                                                  {"scientist", type(3, kScientistIcon)}}));
    building = kelmora::test::mapObject(map->getObjectLayer(), "farm");
    building->setPriority(400);
  }
  PeepPtr peep(const char* type, int look) {
    auto p = std::make_shared<Peep>(ground, nullptr);
    p->setIdentity(Value::record({{"sex", "female"}, {"firstNameId", 1}, {"lastNameId", 1}, {"lookId", look}, {"mottoId", 1}}));
    p->_initializeIdentity(type);
    p->loadConfig(type, kelmora::config()["peeps"][type]);
    return p;
  }
  // A group with the record's places and the workers placed in it; `promised` more places are
  // promised to workers on their way.
  StaffSlotsPtr staff(const Value& record, const std::vector<PeepPtr>& present, const char* promised = nullptr) {
    auto slots = std::make_shared<StaffSlots>();
    slots->initialize(record);
    for (const auto& p : present) slots->placeStaff(slots->reservePlacing(p->getType()), p);
    if (promised) slots->reservePlacing(promised);
    return slots;
  }
  std::shared_ptr<kelmora::MapObject> building;
};

TEST_F(StaffDisplayTest, RowsStandSideBySideCentredOnTheOffsetAndShowTheFacesPresent) {
  const Value record = Value::record({{"engineer", 1}, {"worker", 2}});
  auto engineer = peep("engineer", 1);
  auto scientist = peep("scientist", 1);
  // The engineer takes the engineer's place, so the scientist takes a worker's and shows in the
  // workers' row; the place promised to a worker on its way stays empty.
  auto slots = staff(record, {engineer, scientist}, "worker");
  StaffDisplay display;
  display.initialize(building->getLayer(), building, slots, record, {20, 240});
  const auto& boxes = display.getStaffBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  struct Row {
    const char* type;
    double x;
    std::size_t icons;
  };
  // Three places centred at 20: 20 - 110, 20, 20 + 110, workers first.
  for (const Row& r : {Row{"worker", -90, 2}, Row{"engineer", 130, 1}}) {
    SCOPED_TRACE(r.type);
    const auto& box = boxes.at(r.type);
    EXPECT_EQ(box->getRoot()->getLoc(), (kelmora::platform::gfx::Vec2{r.x, 240}));
    EXPECT_EQ(box->getRoot()->getParent(), building->prop);
    EXPECT_EQ(box->getRoot()->getPriority(), 400 + 1000000);
    ASSERT_EQ(box->getIcons().size(), r.icons);
    for (std::size_t i = 0; i < r.icons; ++i) {
      EXPECT_EQ(box->getIcons()[i]->getLoc().x, 110.0 * double(i));
      EXPECT_TRUE(building->getLayer()->hasProp(box->getIcons()[i]));
    }
  }
  display.refresh();
  EXPECT_EQ(boxes.at("worker")->getIconImages(), (std::vector<std::string>{scientist->getFace(), kWorkerIcon}));
  EXPECT_EQ(boxes.at("engineer")->getIconImages(), (std::vector<std::string>{engineer->getFace()}));

  // A worker leaving gives its place the empty icon again.
  slots->removeStaff(scientist);
  display.refresh();
  EXPECT_EQ(boxes.at("worker")->getIconImages(), (std::vector<std::string>{kWorkerIcon, kWorkerIcon}));

  display.setPriority(400 + 10000);
  EXPECT_EQ(boxes.at("engineer")->getIcons()[0]->getPriority(), 400 + 10000);
  display.setVisible(false);
  EXPECT_FALSE(boxes.at("worker")->getIcons()[1]->isVisible());

  const auto rows = boxes;
  display.destroy();
  EXPECT_TRUE(display.getStaffBoxes().empty());
  for (const auto& [type, box] : rows) {
    EXPECT_FALSE(building->getLayer()->hasProp(box->getRoot()));
  }
}

TEST_F(StaffDisplayTest, ADisabledDisplayBuildsAndShowsNothing) {
  const Value record = Value::record({{"worker", 3}});
  auto slots = staff(record, {peep("worker", 1)});
  const auto before = building->getLayer()->props().size();
  StaffDisplay display;
  display.initialize(building->getLayer(), building, slots, record, {0, 0}, true);
  display.refresh();
  display.setVisible(true);
  display.setPriority(5);
  display.destroy();
  EXPECT_TRUE(display.isDisabled());
  EXPECT_TRUE(display.getStaffBoxes().empty());
  EXPECT_EQ(building->getLayer()->props().size(), before);
}

TEST_F(StaffDisplayTest, TheRowsAreDrawnWithFacesAndEmptyPlaces) {
  constexpr int W = 480, H = 160;
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("staff", W, H));
  const auto& layer = building->getLayer();
  layer->setViewport(kelmora::platform::gfx::Viewport::pixels(W, H));
  building->prop->setLoc(0, 0);
  const Value record = Value::record({{"worker", 2}, {"scientist", 2}});
  auto worker = peep("worker", 2);
  auto scientist = peep("scientist", 1);
  auto slots = staff(record, {worker, scientist});
  StaffDisplay display;
  display.initialize(layer, building, slots, record, {0, 0});
  display.refresh();
  auto cam = std::make_shared<kelmora::platform::gfx::Camera>();
  layer->setCamera(cam);
  kelmora::platform::gfx::Image img = kelmora::test::drawOnce({layer});
  auto at = [&](double x, double y) { return img.at(int(W / 2 + x), int(H / 2 - 1 - y)); };
  // Icons at -165, -55, 55, 165: a face, an empty worker place, a face, an empty scientist place.
  const double xs[] = {-165, -55, 55, 165};
  const std::vector<std::string> shown = {worker->getFace(), kWorkerIcon, scientist->getFace(), kScientistIcon};
  const auto& images = display.getStaffBoxes().at("worker")->getIconImages();
  EXPECT_EQ(images, (std::vector<std::string>{shown[0], shown[1]}));
  // Something other than the clear colour is drawn at every place, and the two kinds differ.
  for (double x : xs) {
    const auto c = at(x - 40, 0);
    EXPECT_GT(std::abs(c.r - 0.1) + std::abs(c.g - 0.12) + std::abs(c.b - 0.1), 0.1) << x;
  }
  const auto face = at(-165 - 40, 0), empty = at(-55 - 40, 0);
  EXPECT_GT(std::abs(face.r - empty.r) + std::abs(face.g - empty.g) + std::abs(face.b - empty.b), 0.05);

  EXPECT_TRUE(kelmora::test::keepScreenshot("badges", "staff.png"));
}

}  // namespace
}  // namespace korvane
