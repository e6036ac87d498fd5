// The campaign path on the space map, built by the map's show from the bundle's campaign and
// placeholder skeletons: which buttons show and in which state for the campaign's progress, the
// progress animation, a won mission's refresh of its button and the next, taps, titles; and a
// headless picture of the path's start for a player at level 4
// (build/screenshots/campaign/mission_path.png).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/core/config/GameConfig.h"
#include "game/core/config/ShipCatalogue.h"
#include "game/space/CampaignMission.h"
#include "game/space/CampaignMissionConfirmationWindow.h"
#include "game/space/CampaignMissionController.h"
#include "game/space/SpaceMapCampaignButton.h"
#include "game/space/SpaceMapMissionArrows.h"
#include "game/space/SpaceMapTestSupport.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/touches/Touch.h"
#include "kelmora/render/spine/SpineObject.h"
#include "platform/core/Json.h"
#include "platform/gfx/Window.h"
#include "support/BundleFonts.h"
#include "support/Screenshot.h"

namespace korvane::test {
namespace {

using kelmora::Value;
using Button = SpaceMapCampaignButton;

struct CampaignPath : SpaceMapFixture {
  void SetUp() override {
    SpaceMapFixture::SetUp();
    // A skip inside the base SetUp returns only from that function, so without this check the
    // setup would go on with a world that may not exist.
    if (IsSkipped()) return;
    loadGameConfiguration(kelmora::test::sourceBundle());
    kelmora::config().set("ships", shipcatalogue::build(kelmora::test::bundleConfig("ships")));
    kelmora::config().set("space_items", kelmora::test::bundleConfig("space_items"));
    kelmora::test::useBundleFonts();
    world->useWindowStack();
  }
  void TearDown() override {
    // gtest runs TearDown after a skipped SetUp too, so the world can be null here.
    if (world) {
      world->campaign().clean();
      world->getSpaceMap()->hide(true);
    }
    kelmora::test::dropBundleFonts();
    SpaceMapFixture::TearDown();
  }
  SpaceMap& map() { return *world->getSpaceMap(); }
  CampaignMissionController& campaign() { return world->campaign(); }
  // The campaign record: the highest unlocked mission and the best stars of missions 1, 2, ...
  void progress(int unlocked, const std::vector<int>& stars) {
    // The record nests the stars one level deep: progress(2, {3}) gives unlockedMissionIDs [2] and
    // missionResults [[3]]. With no stars the inner table is empty but still there.
    Value results = Value::table();
    for (int s : stars) results.append(Value(s));
    campaign().deserialize(Value::record({{"unlockedMissionIDs", Value::list({unlocked})},
                                          {"missionResults", Value::list({results})}}));
  }
  std::vector<int> visibleLevels() {
    std::vector<int> out;
    // The path is dereferenced without a check, so call this only between a show and a full hide.
    // Levels keep the order of the path's buttons, so comparing with levels(1, 6) also catches
    // gaps, duplicates and a wrong order.
    for (const auto& b : map().getMissionPath()->getMissionButtons()) {
      if (b->isVisible()) out.push_back(b->getLevel());
    }
    return out;
  }
  static std::vector<int> levels(int from, int to) {
    std::vector<int> out;
    for (int l = from; l <= to; ++l) out.push_back(l);
    return out;
  }
  // "open 2_star", "locked", ... as the button shows it.
  std::string state(int level) {
    auto button = map().getCampaignButtonByLevel(level);
    auto s = button ? button->skeleton() : nullptr;
    if (!s) return "<none>";
    const std::string state = s->getCurrentAnimation(Button::STATE_TRACK);
    // The stars track is read only for an open button. A locked one answers with its state alone,
    // so whatever its stars track holds does not matter to the comparison.
    return state == "open" ? state + " " + s->getCurrentAnimation(Button::STARS_TRACK) : state;
  }
  static std::string text(const std::shared_ptr<Button>& b, const char* tag) {
    auto box = b && b->skeleton() ? b->skeleton()->getTextbox(tag) : nullptr;
    return box ? box->getString().toString() : "<none>";
  }
  void finished(int mission) {
    auto record = campaignlevels::mission(1, mission);
    ASSERT_TRUE(record);
    // Only the event is fired; the campaign record stays as it is. Callers therefore pose the new
    // record with progress first, and the buttons read it when the event arrives.
    kelmora::Events::instance().fire(CampaignMissionController::EVENTS::FinishedMission,
                                     Value(std::make_shared<CampaignMission>(*record, 1, mission)));
  }
};

// In the cases the visible range ends five levels after the unlocked mission and stops at 50:
// unlocked 1 shows 1 to 6, 11 shows 1 to 16, 50 shows 1 to 50. The progress animation carries the
// number of missions won, one less than the unlocked one, so 11 gives "completed_10".
TEST_F(CampaignPath, TheButtonsShownTheirStatesAndTheProgressFollowTheCampaign) {
  struct Case {
    const char* name;
    int unlocked;
    std::vector<int> stars;
    std::vector<int> visible;
    std::vector<std::pair<int, std::string>> states;
    const char* progress;
  };
  // Missions 1 to 49 have one star each and mission 50 has no result, which is why the last case
  // expects 50 to be open with "0_star".
  std::vector<int> allWon(49, 1);
  const Case cases[] = {
      {"a new player", 1, {}, levels(1, 6),
       {{1, "open 0_star"}, {2, "locked"}, {6, "locked"}}, "completed_0"},
      {"level 10 won for the first time", 11, {3, 3, 3, 3, 3, 3, 3, 3, 3, 2}, levels(1, 16),
       {{9, "open 3_star"}, {10, "open 2_star"}, {11, "open 0_star"}, {12, "locked"}}, "completed_10"},
      {"the last level reached", 50, allWon, levels(1, 50), {{49, "open 1_star"}, {50, "open 0_star"}}, "completed_49"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    progress(c.unlocked, c.stars);
    map().show();
    ASSERT_TRUE(map().getMissionPath());
    // Every mission gets a button, however few are visible; a new player has 50 buttons and sees
    // six.
    EXPECT_EQ(map().getMissionPath()->getMissionButtons().size(), 50u) << "one per mission, none beyond 50";
    EXPECT_EQ(map().getObjectByID(Value(SpaceMapMissionArrows::ID)), std::static_pointer_cast<kelmora::GameObject>(map().getMissionPath()));
    EXPECT_EQ(visibleLevels(), c.visible);
    for (const auto& [level, expected] : c.states) EXPECT_EQ(state(level), expected) << "level " << level;
    EXPECT_EQ(map().getMissionPath()->skeleton()->getCurrentAnimation(1), c.progress);
    EXPECT_FALSE(map().getCampaignButtonByLevel(51));
    // Passing true drops the path, so the next case builds its buttons anew from its own record.
    map().hide(true);
    EXPECT_FALSE(map().getMissionPath()) << "the close forgets the path";
  }
}

TEST_F(CampaignPath, AWinRefreshesItsButtonAndTheNextOneAndTheNextShowRevealsOneMore) {
  progress(1, {});
  map().show();
  // Kept to compare identity after the second show, which tells a reused path from a rebuilt one.
  const auto first = map().getCampaignButtonByLevel(1);
  // The campaign has moved on; only the events of the won mission and the one below refresh.
  progress(2, {2});
  // Mission 5 concerns buttons 5 and 6 only. Buttons 1 and 2 keep their old look although the
  // record already has mission 2 unlocked.
  finished(5);
  EXPECT_EQ(state(1), "open 0_star") << "another mission's win leaves it as it was";
  EXPECT_EQ(state(2), "locked");
  finished(1);
  EXPECT_EQ(state(1), "open 2_star");
  EXPECT_EQ(state(2), "open 0_star") << "the win opened it at once";
  EXPECT_EQ(state(3), "locked");
  // A 2-star win after a 3-star one: the controller keeps the best and the button shows it.
  progress(2, {3});
  finished(1);
  EXPECT_EQ(state(1), "open 3_star");
  EXPECT_EQ(visibleLevels(), levels(1, 6)) << "until the next show";
  // Passing false keeps the path alive. The next show reuses the same buttons but works out the
  // visible range again: mission 2 is unlocked now, so 2 + 5 gives levels 1 to 7.
  map().hide(false);
  map().show();
  EXPECT_EQ(map().getCampaignButtonByLevel(1), first) << "the same path between shows";
  EXPECT_EQ(visibleLevels(), levels(1, 7));
  EXPECT_EQ(map().getMissionPath()->skeleton()->getCurrentAnimation(1), "completed_1");
}

TEST_F(CampaignPath, AShownButtonOpenOrLockedOpensItsBriefingAndTheMapsTapsReachOnlyTheButtonsItAllows) {
  progress(1, {});
  map().show();
  std::vector<Value> selected;
  auto listener = kelmora::SingleEventHandler::create(Value::list({Button::EVENT_SELECT_MISSION}), [&](const std::string&, const kelmora::Args& a) {
    selected.push_back(a.empty() ? Value() : a[0]);
    return true;
  });
  auto locked = map().getCampaignButtonByLevel(3);
  // Calling onTouch directly goes past the map's own routing of taps, so this part checks the
  // button alone; the table below checks the routing.
  locked->onTouch();
  ASSERT_TRUE(campaign().getConfirmationWindow());
  EXPECT_EQ(campaign().getConfirmationWindow()->getMissionID(), 3);
  EXPECT_FALSE(campaign().getConfirmationWindow()->isAttackEnabled()) << "a locked mission cannot start from it";
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0].as<Button>(), locked);
  EXPECT_EQ(locked->getMissionLevel(), Value(3));

  // Taps on the map itself, over the middle of a button's face.
  auto tapOn = [&](int level) {
    auto button = map().getCampaignButtonByLevel(level);
    auto face = button && button->skeleton() ? button->skeleton()->getInternalAttachment("base") : nullptr;
    // A missing face is reported as a failure of its own. Returning false alone would look like a
    // refused tap and let the cases that expect a refusal pass for the wrong reason.
    if (!face) {
      ADD_FAILURE() << "no face for level " << level;
      return false;
    }
    const auto at = face->worldLocation();
    // The touch needs window coordinates, so the face's world position goes through the layer that
    // draws it.
    const auto screen = map().getObjectLayer()->worldToWnd(at.x, at.y);
    auto t = std::make_shared<kelmora::Touch>(Value(1), kelmora::TouchPoint{0, 0}, kelmora::Touch::TYPE::Up);
    t->setPosition(screen.x, screen.y);
    return map().handleTouch(t);
  };
  // An empty desired value means no restriction. With mission 1 unlocked, levels 1 to 6 are
  // visible: level 2 is taken although locked, level 4 is visible but refused while the tutorial
  // wants 2, and level 8 is refused because it is hidden.
  struct Case {
    const char* name;
    int level;
    Value desired;
    bool taken;
  };
  const Case cases[] = {
      {"an open button", 1, Value(), true},
      {"the tutorial's level", 2, Value(2), true},
      {"another level than the tutorial's", 4, Value(2), false},
      {"beyond the visibility window", 8, Value(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The briefing of the previous case has to be gone, or the window check would answer for the
    // earlier tap.
    campaign().closeConfirmationWindow();
    selected.clear();
    map().getObjectSelector()->setDesiredSpaceMapCampaignButtonLevel(c.desired);
    EXPECT_EQ(tapOn(c.level), c.taken);
    ASSERT_EQ(static_cast<bool>(campaign().getConfirmationWindow()), c.taken);
    if (c.taken) EXPECT_EQ(campaign().getConfirmationWindow()->getMissionID(), c.level);
    EXPECT_EQ(selected.size(), c.taken ? 1u : 0u);
  }
  map().getObjectSelector()->setDesiredSpaceMapCampaignButtonLevel(Value());
  // The handler writes into the local vector, so it has to be unregistered before that vector goes
  // out of scope.
  kelmora::Events::instance().removeEventHandler(listener);
}

TEST_F(CampaignPath, AButtonShowsItsTitleOrTheLevelTextAndItsNumber) {
  struct Case {
    const char* name;
    std::optional<CampaignMissionRecord> record;
    const char* title;
    const char* number;
  };
  // Only the level is set, so the title stays at its default and the button has to fall back to
  // the text made from the level.
  CampaignMissionRecord untitled;
  untitled.level = 7;
  const Case cases[] = {
      {"the campaign's first mission", campaignlevels::mission(1, 1), "Scavenger", "1"},
      {"a record without a title", untitled, "Level 7", "7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.record);
    auto button = Button::create(map().getObjectLayer());
    button->setMissionConfig(*c.record, 1);
    EXPECT_EQ(text(button, "LEVEL_NAME"), c.title);
    EXPECT_EQ(text(button, "LEVEL_NUMBER"), c.number);
    button->destroy();
    // The test still holds the button here, so it is destroy that must end the registration, not
    // the destructor.
    EXPECT_FALSE(kelmora::Events::instance().isRegistered(button.get())) << "a destroyed button hears nothing";
  }
}

TEST_F(CampaignPath, ScreenshotOfThePathAtLevelFour) {
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("path", W, H));
  // Missions 1 to 3 are won with 3, 2 and 1 stars and mission 4 is open without a result, so the
  // picture has each star count from 0 to 3.
  progress(4, {3, 2, 1});
  map().show();
  wait(0.5);
  auto layer = map().getObjectLayer();
  // The path's first levels in view, as the space camera frames them.
  auto camera = std::make_shared<kelmora::platform::gfx::Camera>();
  camera->setLoc(1200, 0);
  camera->setScl(2.6, 2.6);
  layer->setCamera(camera);
  kelmora::test::drawOnce({layer}, {0.02f, 0.03f, 0.08f, 1});
  EXPECT_TRUE(kelmora::test::keepScreenshot("campaign", "mission_path.png"));
}

}  // namespace
}  // namespace korvane::test
