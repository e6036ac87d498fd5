// The status icons held back while a batch is open (a colony load): the answers are there at
// once, and when the batch ends the layer holds exactly what refreshing without a batch would
// have left: the same icons, stacked the same, drawn in the same order, with the same input
// images, and nothing of the icons that came and went on the way.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/core/GameWorld.h"
#include "game/colony/buildings/Building.h"
#include "game/colony/buildings/BuildingIndicator.h"
#include "game/colony/buildings/ColonyRecords.h"
#include "game/colony/ColonyTestSupport.h"
#include "kelmora/render/system/RenderService.h"
#include "platform/gfx/Layer.h"
#include "support/LogCapture.h"

namespace korvane {
namespace {

using colony::BuildingIndicator;
using kelmora::Value;
using B = BuildingIndicator;

// A building whose answers the test sets: the kinds that hold, and the input it waits for.
class ScriptedBuilding : public colony::Building, public colony::MissingInputSource {
 public:
  using Building::Building;
  bool isIndicatorUnreachable() const override { return on(B::Unreachable); }
  // The one answer that is turned round: the building is asked whether it is enabled, while the
  // bit says that the Disabled kind holds.
  bool isIndicatorEnabled() const override { return !on(B::Disabled); }
  bool isIndicatorNoEnergy() const override { return on(B::NoEnergy); }
  bool isIndicatorNoStaff() const override { return on(B::NoStaff); }
  bool isIndicatorNoInput() const override { return on(B::NoInput); }
  bool isIndicatorFullStorage() const override { return on(B::FullStorage); }
  Value getMissingInputType() override { return missing; }
  // Each kind is the bit of its own number. With kinds 2 and 5 set the mask is 4 + 32 = 36, and
  // on(5) is 36 >> 5 = 1, while on(3) is 4 & 1 = 0.
  bool on(int kind) const { return (kinds >> kind) & 1; }
  unsigned kinds = 0;
  Value missing;
};

// One refresh of building `who` with these kinds holding and this input missing.
struct Step {
  // An index into the colony's three buildings, so 0 to 2. A null missing input means that the
  // building names none, even when NoInput holds.
  int who;
  std::vector<int> kinds;
  const char* missing = nullptr;
};

class BuildingIndicatorBatchTest : public test::ColonyHomeTest {
 protected:
  void SetUp() override {
    ColonyHomeTest::SetUp();
    // A skip in the base's SetUp only returns from that function, so without this check the set-up
    // would run on in a skipped test.
    if (IsSkipped()) return;
    // Only the tower has an indicator offset, so the icon heights compared by picture cover
    // buildings with and without one.
    kelmora::config().set("buildings", Value::record({{"plaza", Value::record({{"rotations", test::rotation(1, 1)}})},
                                                      {"tower", Value::record({{"rotations", test::rotation(1, 1)},
                                                                               {"indicator_offset", 100}})}}));
    kelmora::config().set("building_indicators", test::bundleConfig("settings/presentation")["building_indicators"]);
  }

  // Three buildings sharing one layer, so the draw order among them shows.
  struct Colony {
    kelmora::platform::gfx::LayerPtr layer;
    std::vector<std::shared_ptr<ScriptedBuilding>> buildings;
  };
  // Each call makes a new layer and new buildings, so the plain and the held colony of one case
  // cannot disturb each other. Buildings 0 and 2 share the plaza record and differ only in their
  // place in the list.
  Colony colony() {
    Colony c{kelmora::RenderService::instance().createLayer(), {}};
    for (const char* id : {"plaza", "tower", "plaza"}) {
      auto b = std::make_shared<ScriptedBuilding>(c.layer, GameWorld::instance().getMainTaskQueue());
      b->loadConfig(Value(id), kelmora::config()["buildings"][id]);
      b->setMap(map.get());
      c.buildings.push_back(b);
    }
    return c;
  }
  static void play(Colony& c, const Step& step) {
    ScriptedBuilding& b = *c.buildings[step.who];
    // The kinds are cleared first, so a step states the whole set that holds and adds nothing to
    // the step before. A step with no kinds clears all of the building's answers.
    b.kinds = 0;
    for (int kind : step.kinds) b.kinds |= 1u << kind;
    b.missing = step.missing ? Value(step.missing) : Value();
    b.refresh();
  }

  // What the layer draws, in order: each prop named by the building and kind of the icon it
  // belongs to (an input image by "img"), with its priority; then each building's answers, icon
  // heights and shown input.
  static std::vector<std::string> picture(const Colony& c) {
    // Keyed by address, for the current icons and input images only. A prop on the layer that
    // belongs to none of them finds no name and stays "?", which is how a leftover of a removed
    // icon shows up in the comparison.
    std::map<const kelmora::platform::gfx::Transform*, std::string> names;
    for (std::size_t i = 0; i < c.buildings.size(); ++i) {
      const auto& indicator = *c.buildings[i]->getIndicator();
      for (const auto& [kind, icon] : indicator.getIcons()) {
        names[icon->prop.get()] = "b" + std::to_string(i) + "k" + std::to_string(kind);
      }
      for (const auto& image : indicator.getInputImages()) names[image.get()] = "b" + std::to_string(i) + "img";
    }
    std::vector<std::string> out;
    for (const auto& prop : c.layer->props()) {
      std::string name = "?";
      // Climbs from the prop to the nearest named ancestor. The icon's own prop is found at the
      // first step; its children get the name with " part". An input image has its own entry, so
      // it is found before any icon it hangs from.
      for (const kelmora::platform::gfx::Transform* at = prop.get(); at; at = at->getParent().get()) {
        if (auto found = names.find(at); found != names.end()) {
          name = found->second + (at == prop.get() ? "" : " part");
          break;
        }
      }
      // The icon of kind 3 on building 0 at priority 7 reads "b0k3 @7", with " hidden" added when
      // it is not visible. The order of the lines is the layer's own, so a different draw order
      // makes the pictures differ.
      out.push_back(name + " @" + std::to_string(prop->getPriority()) + (prop->isVisible() ? "" : " hidden"));
    }
    for (std::size_t i = 0; i < c.buildings.size(); ++i) {
      const auto& indicator = *c.buildings[i]->getIndicator();
      std::string line = "b" + std::to_string(i) + ":";
      // States and icons are listed apart because they part ways during a batch: the states change
      // with each refresh, the icons only when the batch is applied.
      for (const auto& [kind, held] : indicator.getStates()) line += held ? " " + std::to_string(kind) : "";
      for (const auto& [kind, icon] : indicator.getIcons()) {
        line += " icon" + std::to_string(kind) + "@" + std::to_string(icon->prop->getLoc().y);
      }
      // The dash stands for no shown input, so a stale input type left behind would differ from
      // it.
      line += " shows " + indicator.getShownInputType().asString("-");
      out.push_back(line);
    }
    return out;
  }
};

// Each script runs twice on a fresh colony: refreshed one by one, and inside a batch; the layer
// must end the same. A first part may run before the batch (icons that stood before the load).
TEST_F(BuildingIndicatorBatchTest, AHeldBatchEndsWithTheIconsTheRefreshesWouldHaveLeft) {
  struct Case {
    const char* name;
    std::vector<Step> before;
    std::vector<Step> script;
  };
  const std::vector<Case> cases = {
      {"icons made in a later pass come after those of earlier buildings made later", {},
       {{0, {B::NoStaff}}, {1, {B::NoEnergy}}, {2, {}}, {0, {}}, {1, {B::NoEnergy}}, {2, {B::NoStaff}},
        {0, {B::NoStaff}}}},
      {"icons that come and go during the batch leave nothing", {},
       {{0, {B::NoStaff, B::NoEnergy}}, {1, {B::Unreachable}}, {0, {}}, {1, {}}, {2, {B::Disabled}}}},
      {"a lower kind joining later shifts the stack but not the images hung before", {},
       {{0, {B::NoInput}, "titanium"}, {1, {B::NoInput}, "copper"}, {0, {B::Unreachable, B::NoInput}, "titanium"},
        {1, {B::NoEnergy, B::FullStorage, B::NoInput}, "copper"}}},
      {"the missing input changes, vanishes and comes back", {},
       {{0, {B::NoInput}, "titanium"}, {0, {B::NoInput}, "copper"}, {2, {B::NoInput}}, {2, {B::NoInput}, "copper"},
        {0, {B::NoInput}}, {0, {B::NoInput}, "titanium"}}},
      {"the no-input icon goes and comes back with another input", {},
       {{0, {B::NoInput}, "titanium"}, {0, {B::Disabled}}, {1, {B::NoStaff}}, {0, {B::NoInput}, "copper"}}},
      {"icons that stood before: kept, removed, made again and given a new input",
       {{0, {B::NoStaff}}, {1, {B::NoInput, B::Disabled}, "titanium"}, {2, {B::NoEnergy}}},
       {{0, {B::NoStaff}}, {2, {}}, {2, {B::NoEnergy}}, {1, {B::NoInput}, "copper"}, {0, {B::Unreachable, B::NoStaff}},
        {2, {B::FullStorage}}}},
      {"icons that stood before and go during the batch", {{0, {B::NoStaff}}, {1, {B::NoInput}, "titanium"}},
       {{0, {}}, {1, {B::NoInput}}, {1, {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reference run: before and script are both refreshed without a batch, and the resulting
    // picture is what the held run must match.
    Colony plain = colony();
    for (const Step& step : c.before) play(plain, step);
    for (const Step& step : c.script) play(plain, step);
    const std::vector<std::string> expected = picture(plain);

    Colony held = colony();
    for (const Step& step : c.before) play(held, step);
    // Taken after the first part and before the batch opens; it is what the layer must go on
    // showing while refreshes are held.
    const std::vector<std::string> standing = picture(held);
    std::map<int, std::vector<bool>> answers;
    {
      // The batch lives for this block only. Leaving the block applies what was held, which is why
      // picture(held) can be compared right after it with no call to apply.
      BuildingIndicator::Batch batch;
      for (const Step& step : c.script) {
        play(held, step);
        const auto& indicator = *held.buildings[step.who]->getIndicator();
        // Kinds run from 1 up to and including NUM_TYPES, so the loop must not stop one short.
        // Kinds that do not hold are checked too, and each must have an entry in the states.
        for (int kind = 1; kind <= B::NUM_TYPES; ++kind) {
          const bool wanted = held.buildings[step.who]->on(kind);
          ASSERT_EQ(indicator.holds(kind), wanted) << "answered at once, kind " << kind;
          ASSERT_EQ(indicator.getStates().at(kind), wanted);
        }
      }
      // The layer does not move while the batch is open.
      const std::vector<std::string> during = picture(held);
      for (std::size_t line = 0; line + held.buildings.size() < standing.size(); ++line) {
        EXPECT_EQ(during[line], standing[line]) << "line " << line;
      }
    }
    EXPECT_EQ(picture(held), expected);
    for (auto* side : {&plain, &held}) {
      for (const auto& b : side->buildings) b->destroy();
    }
  }
}

TEST_F(BuildingIndicatorBatchTest, ShowsNothingExactlyWhenARefreshFindsNoKindHolding) {
  Colony c = colony();
  ScriptedBuilding& b = *c.buildings[0];
  // The empty set stands at both ends: first on a building that has shown nothing yet, last on one
  // whose previous refresh left kinds holding.
  const std::vector<std::vector<int>> cases = {
      {},           {B::Unreachable}, {B::Disabled},    {B::NoEnergy}, {B::NoStaff}, {B::NoInput},
      {B::FullStorage}, {B::Disabled, B::NoStaff}, {},
  };
  for (const auto& kinds : cases) {
    const std::string name = "kinds " + std::to_string(kinds.size()) + (kinds.empty() ? "" : " from " + std::to_string(kinds[0]));
    b.kinds = 0;
    for (int kind : kinds) b.kinds |= 1u << kind;
    // Asked before the refresh, so the answer has to come from what the building reports now and
    // not from the states of the last refresh.
    const bool nothing = B::showsNothing(b, b);
    b.refresh();
    // Stays false when the building has no indicator, which counts as showing nothing.
    bool held = false;
    if (const auto& indicator = b.getIndicator()) {
      for (const auto& [kind, holds] : indicator->getStates()) held = held || holds;
    }
    EXPECT_EQ(nothing, kinds.empty()) << name;
    EXPECT_EQ(nothing, !held) << name;
  }
}

TEST_F(BuildingIndicatorBatchTest, NestedBatchesApplyOnceTheLastEndsAndSkipDestroyedBuildings) {
  Colony c = colony();
  play(c, {0, {B::NoStaff}});
  // Kept to be compared by identity after the batch: an icon removed and made again would look the
  // same but be another object.
  const auto standing = c.buildings[0]->getIndicator()->getIcons().at(B::NoStaff);
  BuildingIndicator::Batch outer;
  {
    // The inner batch ends with its block while the outer one is still open, so its end must apply
    // nothing.
    BuildingIndicator::Batch inner;
    play(c, {0, {B::NoStaff, B::Disabled}});
    play(c, {1, {B::NoEnergy}});
    play(c, {2, {B::NoInput}, "titanium"});
  }
  EXPECT_EQ(c.buildings[0]->getIndicator()->getIcons().size(), 1u) << "the outer batch still holds them";
  EXPECT_TRUE(c.buildings[1]->getIndicator()->getIcons().empty());
  // Destroyed while a refresh of it is still held. Applying must pass over it and give it neither
  // icon nor input image.
  c.buildings[2]->destroy();
  outer.apply();
  // A second apply has nothing left to do. The batch also ends once more when it goes out of
  // scope, so applying it by hand must not make that end count twice.
  outer.apply();
  const auto& icons = c.buildings[0]->getIndicator()->getIcons();
  // The icon that stood before and the Disabled one that joined during the inner batch.
  ASSERT_EQ(icons.size(), 2u);
  EXPECT_EQ(icons.at(B::NoStaff), standing) << "an icon that kept holding is the same object";
  EXPECT_EQ(c.buildings[1]->getIndicator()->getIcons().size(), 1u);
  EXPECT_TRUE(c.buildings[2]->getIndicator()->getIcons().empty());
  EXPECT_TRUE(c.buildings[2]->getIndicator()->getInputImages().empty());
  // After the batch, refreshes act at once again.
  play(c, {1, {}});
  // The outer object is still in scope here, yet it no longer holds refreshes back, because apply
  // has ended it.
  EXPECT_TRUE(c.buildings[1]->getIndicator()->getIcons().empty());
  for (const auto& b : c.buildings) b->destroy();
}

TEST_F(BuildingIndicatorBatchTest, AMissingInputNotFoundIsLoggedByTheRefreshThatFindsIt) {
  Colony c = colony();
  BuildingIndicator::Batch batch;
  // Opened before the two refreshes so that it catches what they log. The first names an input and
  // the second does not.
  kelmora::test::LogCapture sink;
  play(c, {0, {B::NoInput}, "titanium"});
  play(c, {0, {B::NoInput}});
  // Checked before apply, which shows that the error comes from the refresh itself and is not put
  // off to the end of the batch.
  EXPECT_TRUE(sink.contains("Indicator NoInput didn't find the missing item type", kelmora::LogLevel::Error));
  batch.apply();
  // NoInput still holds, so its icon is made, but without an image. The titanium of the first
  // refresh must leave no trace, since only the last state of the batch counts.
  ASSERT_EQ(c.buildings[0]->getIndicator()->getIcons().count(B::NoInput), 1u);
  EXPECT_TRUE(c.buildings[0]->getIndicator()->getInputImages().empty());
  EXPECT_TRUE(c.buildings[0]->getIndicator()->getShownInputType().isNil());
  for (const auto& b : c.buildings) b->destroy();
}

}  // namespace
}  // namespace korvane
