// The battle results window on the bundle's placeholder skeleton, its campaign, items and chest
// packs: the reward summary of the campaign data's first mission by stars, the item crate's chest
// before the fade to the map, the ad's doubling, the star sparks on manual clocks, the replay's
// paths by space food, credits and ship health, the PvP figures by viewer; and a headless picture
// of a first three-star win (build/screenshots/campaign/results_four_rewards.png).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/core/Player.h"
#include "game/core/ShipInfoHolder.h"
#include "game/core/UiHooks.h"
#include "game/core/config/GameConfig.h"
#include "game/core/config/ShipCatalogue.h"
#include "game/core/space/ShipInfoHelper.h"
#include "game/space/CampaignMissionController.h"
#include "game/space/CampaignMissionFinishedPopup.h"
#include "game/space/PvpBattles.h"
#include "game/space/ShipDamagedPopup.h"
#include "game/space/SpaceMapTestSupport.h"
#include "game/ui/WindowController.h"
#include "game/ui/popups/ChestClaimPopup.h"
#include "game/ui/popups/Popup.h"
#include "game/ui/popups/WatchAdButton.h"
#include "fakes/FakeAdServices.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/localization/LocalizedString.h"
#include "kelmora/map/MapObject.h"
#include "kelmora/render/spine/SpineObject.h"
#include "platform/core/Random.h"
#include "platform/gfx/Window.h"
#include "support/BundleFonts.h"
#include "support/Screenshot.h"

namespace korvane::test {
namespace {

using kelmora::Value;
using Window = CampaignMissionFinishedPopup;

// Drives the battle results window from its build to a claim, a return or a replay, and checks its
// texts, animations, inventory changes and fired events. The helper for campaign results poses the
// mission first, then builds the window and pushes it on the window stack. An item crate opens a
// chest on the separate popup stack, and at a claim the results window leaves only once that chest
// is finished. SetUp replaces the global UI hooks and records the window's events in order;
// TearDown empties both stacks and puts the hooks back. Fades, sparks and the ad button depend on
// time, so tests move on with wait before they look.
struct Results : SpaceMapFixture {
  void SetUp() override {
    SpaceMapFixture::SetUp();
    if (IsSkipped()) return;
    loadGameConfiguration(kelmora::test::sourceBundle());
    kelmora::config().set("ships", shipcatalogue::build(kelmora::test::bundleConfig("ships")));
    kelmora::config().set("space_items", kelmora::test::bundleConfig("space_items"));
    kelmora::test::useBundleFonts();
    world->useWindowStack();
    // The chest of a crate is the shell's claim popup on the popup stack.
    savedHooks = UiHooks::get();
    // The hook sits in global state, so it holds the world weakly: it does not prolong the world's
    // life, and a push after the world is gone does nothing.
    std::weak_ptr<SpaceMapWorld> weak = world;
    UiHooks::get().newChestClaimPopup = [](const Value& type, const Value& skin, std::function<void()> done) {
      return std::make_shared<ChestClaimPopup>(type, skin, true, std::move(done));
    };
    UiHooks::get().pushPopup = [weak](const std::shared_ptr<kelmora::Object>& popup) {
      if (auto w = weak.lock()) w->getPopupController()->push(popup);
    };
    // The handler is created without a list of names and picks the three it wants itself. Other
    // events pass by unrecorded, so a test can compare the whole events list.
    listener = kelmora::SingleEventHandler::create(Value(), [this](const std::string& e, const kelmora::Args& args) {
      if (e == Window::EVENTS::ClosedWindow || e == Window::EVENTS::FinishFade || e == "started_mission") {
        events.push_back(e);
        // Only events whose first argument is a results window add to this list, so it can be
        // shorter than events and the two need not line up by index.
        if (!args.empty() && args[0].as<Window>()) eventWindows.push_back(args[0].as<Window>());
      }
      return true;
    });
    // The list of shown popups is static and outlives a test, so it is cleared before and after
    // each one; otherwise the counts of open popups could include those of an earlier test.
    Popup::shown().clear();
  }
  void TearDown() override {
    if (listener) kelmora::Events::instance().removeEventHandler(listener);
    if (world) {
      world->campaign().clean();
      for (const auto& stack : {world->getPopupController(), world->getWindowController()}) {
        if (!stack) continue;
        // The loop runs over a copy, because remove changes the list that the stack hands out.
        for (const auto& w : std::vector<kelmora::ObjectPtr>(stack->getWindows())) stack->remove(w);
      }
    }
    Popup::shown().clear();
    UiHooks::get() = savedHooks;
    kelmora::test::dropBundleFonts();
    SpaceMapFixture::TearDown();
  }

  Player& player() { return *world->getPlayer(); }
  TemporaryInventory& inventory() { return *world->getSpaceMap()->getTemporaryInventory(); }
  // The results of the campaign's mission as the controller builds them, with the mission posed
  // as the running one.
  std::shared_ptr<Window> campaignResults(bool victory, int stars, int previous, int mission = 1) {
    // The helper returns a value, so it cannot use ASSERT. A missing record counts as a failure,
    // and the window is then built with no reward tiers instead of dereferencing an empty record.
    auto record = campaignlevels::mission(1, mission);
    EXPECT_TRUE(record);
    world->campaign().poseMissionForTest(record, 1, mission);
    auto window = std::make_shared<Window>();
    // The second argument tells a campaign result (false) from a PvP one (true). The build has
    // effects of its own: a drawn collectible goes into the inventory here, before any claim.
    window->initialize(victory, false, stars, previous, record ? record->reward : std::vector<MissionRewardTier>{}, 1, mission);
    world->getWindowController()->push(window);
    return window;
  }
  bool onWindowStack(const std::shared_ptr<Window>& window) const {
    const auto& windows = world->getWindowController()->getWindows();
    return std::find(windows.begin(), windows.end(), std::static_pointer_cast<kelmora::Object>(window)) != windows.end();
  }
  std::shared_ptr<ChestClaimPopup> chest() const {
    for (const auto& p : world->getPopupController()->getWindows()) {
      if (auto c = std::dynamic_pointer_cast<ChestClaimPopup>(p)) return c;
    }
    return nullptr;
  }
  // Claims the chest page by page, each wave landed, until it is done.
  void finishChest(const std::shared_ptr<ChestClaimPopup>& c) {
    // The limit of 40 rounds turns a chest that never finishes into a failed assertion instead of
    // an endless loop.
    for (int i = 0; i < 40 && !c->isFinished(); ++i) {
      c->claim();
      wait(0.5);
      // Tokens are numbered from 1. Those still moving after the wait have the animation on track
      // 1 finished by hand, so the next claim meets a settled page.
      for (int t = 1; t <= int(c->getTokens().size()); ++t) {
        if (!c->isTokenIdle(t)) c->tokenSkeleton(t)->finishAnimation(1);
      }
    }
    ASSERT_TRUE(c->isFinished());
  }
  template <typename T>
  static std::vector<std::shared_ptr<T>> shown() {
    std::vector<std::shared_ptr<T>> out;
    for (const auto& p : Popup::shown()) {
      // A popup can stay listed after it has closed, so the open check is needed as well as the
      // type. With T as Popup itself this gives every open popup of whatever kind.
      if (auto t = std::dynamic_pointer_cast<T>(p); t && t->isOpen()) out.push_back(t);
    }
    return out;
  }
  static std::string content(const std::shared_ptr<Popup>& p) { return p && p->getContent() ? p->getContent()->get() : ""; }

  UiHooks savedHooks;
  std::shared_ptr<kelmora::SingleEventHandler> listener;
  std::vector<std::string> events;
  std::vector<std::shared_ptr<Window>> eventWindows;
};

// --- the reward summary --------------------------------------------------------------------------

TEST_F(Results, TheSlotOfEachRewardKindFollowsTheRewardOrderOverTheKindsPresent) {
  using Slots = std::map<std::string, int>;
  struct Case {
    std::vector<std::string> kinds;
    Slots slots;
  };
  const Case cases[] = {
      {{"scraps"}, {{"scraps", 1}}},
      {{"credits"}, {{"credits", 1}}},
      {{"scraps", "crate_items"}, {{"scraps", 1}, {"crate_items", 2}}},
      {{"scraps", "credits", "crate_collectible"}, {{"scraps", 1}, {"credits", 2}, {"crate_collectible", 3}}},
      {{"crate_collectible", "crate_items", "credits", "scraps"},
       {{"scraps", 1}, {"credits", 2}, {"crate_items", 3}, {"crate_collectible", 4}}},
  };
  // Slots are numbered without gaps in the fixed order scraps, credits, crate_items,
  // crate_collectible. A collectible lands in slot 3 beside scraps and credits but in slot 4 once
  // items are there too, and the last case shows that the order of the input does not matter.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kinds.size());
    EXPECT_EQ(Window::rewardSlots(c.kinds, int(c.kinds.size())), c.slots);
  }
}

// Three stars on a first win add 10 and 12 scrap to "x 22". With three stars won before, each pays
// 1 scrap, giving "x 3". With two won before, 1 + 1 gives "x 2", and only the third star's credit
// and collectible are added.
TEST_F(Results, AWonMissionShowsItsRewardSummaryByStarsAndBestStarsBefore) {
  // Mission 1 (level 1): star 1 pays 10 scrap, star 2 12 scrap and a resources0 crate, star 3 a
  // credit and a collectible; a star won before pays its level in scrap.
  struct Case {
    const char* name;
    int stars, previous;
    std::map<std::string, std::string> texts;  // REWARD_n
    // Slot 2 shows which kinds are present: with two stars the crate takes it, with three the
    // credits come first and push the crate to slot 3. An empty string means that no picture was
    // set.
    std::string pictureOfSlot2;
    bool crate, collectible;
    int kinds;
  };
  const Case cases[] = {
      {"first win, one star", 1, 0, {{"REWARD_1", "x 10"}}, "", false, false, 1},
      {"first win, two stars", 2, 0, {{"REWARD_1", "x 22"}, {"REWARD_2", "x 1"}}, "ui/general/crates/crate_resources_0.png", true, false, 2},
      {"first win, three stars", 3, 0, {{"REWARD_1", "x 22"}, {"REWARD_2", "x 1"}, {"REWARD_3", "x 1"}, {"REWARD_4", "x 1"}},
       "ui/resources/resource_credits.png", true, true, 4},
      {"three stars again", 3, 3, {{"REWARD_1", "x 3"}}, "", false, false, 1},
      {"the third star after two", 3, 2, {{"REWARD_1", "x 2"}, {"REWARD_2", "x 1"}, {"REWARD_3", "x 1"}},
       "ui/resources/resource_credits.png", false, true, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The sum over all resources is taken before the build, since the build grants the
    // collectible. Totals are compared because the item is drawn at random and its name is not
    // known yet.
    const double itemsBefore = [&] {
      double n = 0;
      inventory().getResources().tablePtr()->forEach([&](const Value&, const Value& v) { n += v.asNumber(0); });
      return n;
    }();
    auto window = campaignResults(true, c.stars, c.previous);
    EXPECT_EQ(window->getNumDifferentRewards(), c.kinds);
    EXPECT_EQ(window->getAnimation(3), "victory_pve_rewards_" + std::to_string(c.kinds)) << "set at build";
    for (int slot = 1; slot <= 4; ++slot) {
      const std::string tag = "REWARD_" + std::to_string(slot);
      const auto it = c.texts.find(tag);
      // A slot that the case does not list must be empty, so text in an unused slot fails too.
      EXPECT_EQ(window->getText(tag), it == c.texts.end() ? "" : it->second) << tag;
    }
    EXPECT_EQ(window->getPicture("reward_icon_2"), c.pictureOfSlot2);
    EXPECT_EQ(window->getPendingCrate().has_value(), c.crate);
    double itemsAfter = 0;
    inventory().getResources().tablePtr()->forEach([&](const Value&, const Value& v) { itemsAfter += v.asNumber(0); });
    EXPECT_EQ(itemsAfter - itemsBefore, c.collectible ? 1 : 0) << "the collectible is granted before the window shows";
    if (c.collectible) {
      const std::string item = window->getCollectibleItem();
      EXPECT_EQ(kelmora::config()["items"][item]["category"], Value("collectable")) << item;
      EXPECT_EQ(window->getPicture("reward_icon_" + std::to_string(window->getRewardSlots().at("crate_collectible"))),
                kelmora::config()["items"][item]["texture"].asString(""));
    }
    // The window is removed without a claim, so no chest or fade carries over into the next case.
    world->getWindowController()->remove(window);
  }
}

TEST_F(Results, TheCollectibleIsDrawnFromTheSeededRandomSource) {
  std::vector<std::string> drawn;
  for (int run = 0; run < 2; ++run) {
    // Seeding again before each build puts the random source back to the same point, so both
    // windows must draw the same item.
    kelmora::Random::seed(42);
    drawn.push_back(campaignResults(true, 3, 0)->getCollectibleItem());
  }
  // Two empty names would also be equal, so this makes sure that something was drawn.
  EXPECT_FALSE(drawn[0].empty());
  EXPECT_EQ(drawn[0], drawn[1]);
}

// --- claiming and doubling -----------------------------------------------------------------------

TEST_F(Results, AClaimOpensTheCrateFirstAndFadesToTheMapOnlyAfterItsLastPage) {
  // Two stars on a first win are the smallest result in the reward table with an item crate, which
  // is what puts a chest between the claim and the fade.
  auto window = campaignResults(true, 2, 0);
  window->claim();
  auto box = chest();
  ASSERT_TRUE(box) << "the crate's chest";
  EXPECT_TRUE(onWindowStack(window)) << "the results stay under the chest";
  EXPECT_TRUE(events.empty());
  finishChest(box);
  EXPECT_FALSE(onWindowStack(window));
  EXPECT_EQ(events, (std::vector<std::string>{Window::EVENTS::ClosedWindow})) << "the fade has only begun";
  EXPECT_FALSE(world->campaign().isDoingMission()) << "the mission data is forgotten";
  // The fade needs time to end, so FinishFade is looked for only after this wait; right after the
  // chest only ClosedWindow has been fired.
  wait(2.5);
  EXPECT_EQ(events, (std::vector<std::string>{Window::EVENTS::ClosedWindow, Window::EVENTS::FinishFade}));
  ASSERT_EQ(eventWindows.size(), 2u);
  EXPECT_EQ(eventWindows[1], window);
  // The controller has already dropped the mission, yet the window still answers with its numbers.
  // Listeners to the end of the fade must therefore ask the window, not the controller.
  EXPECT_EQ(eventWindows[1]->getMissionData(), std::make_pair(1, 1)) << "what the dialogues read";
  EXPECT_TRUE(eventWindows[1]->isVictory());
}

TEST_F(Results, ReturnLeavesADefeatForTheMapAndAsksTheOfferWallForItsLostMissionAd) {
  world->useAds();
  auto wall = fakes::readyOfferWall();
  // One star now against a best of two: the animation must end in 2, so the earlier best is shown
  // rather than this battle's rating.
  auto window = campaignResults(false, 1, 2);
  EXPECT_EQ(window->getText("CLAIM"), "Close");
  EXPECT_EQ(window->getAnimation(2), "defeat_pve_stars_2") << "the best before this battle";
  window->claim();
  // For a campaign defeat the claim call changes nothing, even though its label reads "Close";
  // returnToMap is the way out.
  EXPECT_TRUE(onWindowStack(window)) << "a defeat's claim control is not bound";
  window->returnToMap();
  EXPECT_FALSE(onWindowStack(window));
  EXPECT_EQ(wall->placements(), std::vector<std::string>{kelmora::config()["tapjoy"]["placements"]["lost_pve"].asString("")});
  wait(2.5);
  EXPECT_EQ(events, (std::vector<std::string>{Window::EVENTS::ClosedWindow, Window::EVENTS::FinishFade}));
  EXPECT_FALSE(eventWindows.back()->isVictory());
}

TEST_F(Results, DoublingPaysEveryKindOnceMoreAndOpensTheCrateAtOnceAndAgainAtTheClaim) {
  struct Case {
    const char* name;
    int stars, previous;
    double scraps, credits, collectibles;  // paid once more
    std::map<std::string, std::string> texts;
    int chests;
  };
  const Case cases[] = {
      {"with an item crate", 3, 0, 22, 1, 1, {{"REWARD_1", "x 44"}, {"REWARD_2", "x 2"}, {"REWARD_3", "x 2"}, {"REWARD_4", "x 2"}}, 2},
      {"scrap alone", 3, 3, 3, 0, 0, {{"REWARD_1", "x 6"}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Scrap and credits are measured before the build and items after it. Building the window adds
    // no scrap or credits to the inventory but does grant the collectible, so a baseline taken
    // earlier would count 2 items instead of the 1 that the ad adds.
    const double scraps = inventory().getScrapChange(), credits = inventory().getCreditChange();
    auto window = campaignResults(true, c.stars, c.previous);
    const std::string item = window->getCollectibleItem();
    const double items = item.empty() ? 0 : inventory().getItemCount(item);
    // watchAd marks the reward as doubled, and the payment follows in onAdWatched. For the first
    // case that adds 22 scrap while the text goes from "x 22" to "x 44".
    window->watchAd();
    EXPECT_TRUE(window->isDoubled());
    window->onAdWatched();
    EXPECT_EQ(inventory().getScrapChange() - scraps, c.scraps);
    EXPECT_EQ(inventory().getCreditChange() - credits, c.credits);
    if (!item.empty()) EXPECT_EQ(inventory().getItemCount(item) - items, c.collectibles);
    for (const auto& [tag, text] : c.texts) EXPECT_EQ(window->getText(tag), text) << tag;
    int chests = 0;
    if (auto box = chest()) {
      ++chests;
      finishChest(box);
      EXPECT_TRUE(onWindowStack(window)) << "the ad's crate keeps the window open";
      // The crate opened for the ad does not use up the pending one, so the claim opens a second
      // chest. That makes 2 chests for the first case and 0 for scrap alone.
      EXPECT_TRUE(window->getPendingCrate()) << "still pending for the claim";
    }
    window->claim();
    if (auto box = chest()) {
      ++chests;
      finishChest(box);
    }
    EXPECT_EQ(chests, c.chests);
    EXPECT_FALSE(onWindowStack(window));
    wait(2.5);
  }
}

TEST_F(Results, TheWatchAdButtonComesThreeSecondsAfterTheBuildAndItsAdDoublesTheReward) {
  world->useAds();
  auto wall = fakes::readyOfferWall();
  // The button maker is static, so it is set for this test and emptied again at the end, or it
  // would carry over into other tests.
  AdsController::setButtonMaker(WatchAdButton::create);
  const std::string placement = kelmora::config()["tapjoy"]["placements"]["double_pve_rewards"].asString("");
  struct Case {
    const char* name;
    bool adThere, victory, doubledFirst;
    bool button;
  };
  const Case cases[] = {
      {"a win with an ad", true, true, false, true},
      {"doubled before the button came", true, true, true, false},
      {"no ad for the placement", false, true, false, false},
      {"a defeat", true, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fake wall reports an ad as ready only for placements in this list; an empty list poses
    // the case without an ad.
    wall->statuses = c.adThere ? std::vector<std::string>{placement} : std::vector<std::string>{};
    wall->requests.clear();
    auto window = campaignResults(c.victory, 3, 0);
    if (c.doubledFirst) window->watchAd();
    // The two waits bracket the three seconds: no button at 2.9 s, and at 3.1 s one only if the
    // case allows it.
    wait(2.9);
    EXPECT_FALSE(window->getAdButton());
    wait(0.2);
    EXPECT_EQ(static_cast<bool>(window->getAdButton()), c.button);
    if (c.button) {
      EXPECT_EQ(window->getAdButton()->getParent(), window->_view->find(Value(Window::AD_REGION)).first);
      window->watchAd();
      EXPECT_EQ(wall->placements(), std::vector<std::string>{placement});
      EXPECT_TRUE(window->getAdButton()) << "until the ad is over";
      EXPECT_EQ(window->getText("REWARD_1"), "x 22");
      // Closing the request is what ends the ad. Until then the button stays and the scrap text
      // keeps its single amount; afterwards 22 becomes 44 and the button is gone.
      wall->closeRequest();
      EXPECT_EQ(window->getText("REWARD_1"), "x 44");
      EXPECT_FALSE(window->getAdButton());
      // The doubled reward includes an item crate, whose chest is finished here so that the popup
      // stack is empty for the next case.
      if (auto box = chest()) finishChest(box);
    }
    world->getWindowController()->remove(window);
  }
  AdsController::setButtonMaker({});
}

// --- sparks ------------------------------------------------------------------------------------------

TEST_F(Results, OneSparkBurstComesPerStarOnItsBoneAndNoneAfterAHide) {
  struct Case {
    const char* name;
    bool victory;
    int stars;
    std::optional<double> hideAt;
    // Times count from the show, and the checks lie on either side of a burst: none at 1.4 s, one
    // at 1.6 s, two by 2.5 s, three by 3.5 s. After a hide the count falls to 0 and stays there,
    // so later bursts are cancelled too.
    std::vector<std::pair<double, std::size_t>> counts;  // seconds after show -> bursts so far
  };
  const Case cases[] = {
      {"three stars won", true, 3, std::nullopt, {{1.4, 0}, {1.6, 1}, {2.5, 2}, {3.5, 3}}},
      {"a defeat rated one star", false, 1, std::nullopt, {{1.6, 1}, {4, 1}}},
      {"hidden before the second", true, 3, 2.0, {{1.6, 1}, {2.1, 0}, {4, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto window = campaignResults(c.victory, c.stars, 0);
    double at = 0;
    bool placed = false;
    for (const auto& [seconds, count] : c.counts) {
      // The hide can fall between two checks, so the wait is split. After the check at 1.6 s the
      // test waits 0.4 s, hides at 2.0 s, then waits the last 0.1 s to the check at 2.1 s.
      if (c.hideAt && at < *c.hideAt && seconds >= *c.hideAt) {
        wait(*c.hideAt - at);
        at = *c.hideAt;
        window->hide();
        EXPECT_TRUE(window->isDestroyed());
      }
      wait(seconds - at);
      at = seconds;
      EXPECT_EQ(window->getSparks().size(), count) << "at " << seconds << " s";
      if (count == 1 && !placed) {
        placed = true;
        // The burst stands where the first star is drawn, whose box sits on the same place as
        // the shard bone of the placeholder.
        auto star = window->skeleton()->getInternalAttachment("star_slot_1");
        ASSERT_TRUE(star);
        // Inside this block "at" is the star's position and hides the outer variable of that name,
        // which counts the seconds.
        const auto spark = window->getSparks().front()->prop->worldLoc(), at = star->worldLocation();
        EXPECT_NEAR(spark.x, at.x, 0.5);
        EXPECT_NEAR(spark.y, at.y, 0.5);
        EXPECT_EQ(window->hasBackgroundEffect(), c.victory);
      }
    }
    world->getWindowController()->remove(window);
    window.reset();
  }
}

// --- replay ---------------------------------------------------------------------------------------------

TEST_F(Results, AReplayGoesBySpaceFoodCreditsAndShipHealth) {
  const double food = world->campaign().getRequiredSpaceFood();
  // The shortage cases take amounts below the requirement, which makes sense only if a mission
  // costs food at all.
  ASSERT_GT(food, 0);
  enum class Then { Restart, Warning, PayOffer, Shortage };
  struct Case {
    const char* name;
    double spaceFood, credits, health;
    Then then;
  };
  // The limits are tried from both sides. Health of exactly 0.6 already warns, five credits are
  // enough for the offer, and four lead to the plain shortage message.
  const Case cases[] = {
      {"enough food, healthy ship", food, 0, 1, Then::Restart},
      {"enough food, ship at the damage limit", food, 0, 0.6, Then::Warning},
      {"short of food, five credits", food - 1, 5, 1, Then::PayOffer},
      {"short of food, four credits", 3, 4, 1, Then::Shortage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    // The player carries over from case to case, so the difference is added to land on the exact
    // amount; it is negative when the player has too much.
    player().addSpaceFood(c.spaceFood - player().getSpaceFood(), true);
    const double credits = c.credits - player().getCredits();
    // Credits have separate calls for adding and taking away, each given a positive amount. When
    // the balance already fits, neither is called.
    if (credits > 0) player().addCredits(credits);
    if (credits < 0) player().deductCredits(-credits, "test");
    player().getShip()->setShipHealth(c.health, true);
    auto window = campaignResults(false, 1, 0);
    window->replay();
    // While its message is open the window opens no other (the warning is not such a message).
    if (c.then != Then::Warning) window->replay();
    switch (c.then) {
      case Then::Restart:
        EXPECT_FALSE(onWindowStack(window));
        EXPECT_TRUE(window->isDestroyed());
        break;
      case Then::Warning: {
        EXPECT_TRUE(onWindowStack(window));
        const auto warnings = shown<ShipDamagedPopup>();
        ASSERT_EQ(warnings.size(), 1u);
        warnings[0]->dismiss();
        EXPECT_TRUE(onWindowStack(window)) << "closing the warning leaves the results open";
        EXPECT_FALSE(window->isDestroyed());
        break;
      }
      case Then::PayOffer: {
        const auto offers = shown<Popup>();
        ASSERT_EQ(offers.size(), 1u);
        EXPECT_EQ(content(offers[0]),
                  "You don't have enough Space Food to play this mission. Would you like to pay 5 credits to play instead?");
        EXPECT_FALSE(offers[0]->hasCancelButton());
        ASSERT_TRUE(offers[0]->press("yes"));
        // Exactly five credits were there, so a balance of 0 shows that the price was taken once.
        EXPECT_EQ(player().getCredits(), 0);
        EXPECT_FALSE(onWindowStack(window)) << "paid, the mission restarts";
        break;
      }
      case Then::Shortage: {
        const auto messages = shown<Popup>();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(content(messages[0]), "The mission requires " + kelmora::formatNumber(food) + " Space Food, while you have 3.");
        ASSERT_TRUE(messages[0]->press("ok"));
        EXPECT_TRUE(onWindowStack(window));
        EXPECT_EQ(player().getCredits(), 4);
        break;
      }
    }
    const bool restarted = c.then == Then::Restart || c.then == Then::PayOffer;
    // The start of the mission is announced with a delay, so the events are counted only after
    // this wait. The same wait gives a wrong start in the warning and shortage cases time to show
    // up.
    wait(2.5);
    EXPECT_EQ(std::count(events.begin(), events.end(), std::string("started_mission")), restarted ? 1 : 0);
    // A copy is used because closing a popup may change the shown list during the loop.
    for (const auto& p : std::vector<std::shared_ptr<Popup>>(Popup::shown())) p->close();
    world->getWindowController()->remove(window);
    // The cases that do not restart leave their posed mission behind, so it is cleared before the
    // next one.
    world->campaign().resetMissionData();
  }
}

// --- PvP -------------------------------------------------------------------------------------------------

TEST_F(Results, PvpResultsShowTheViewersBattlePointsAndOnlyAWonAttackGivesACrate) {
  auto pvp = std::make_shared<PvpBattles>();
  world->setPvp(pvp);
  // The fixture's function is named in full because the local variable has the same name and hides
  // it.
  Value opponent = SpaceMapFixture::opponent("foe", Value(7));
  struct Case {
    const char* name;
    bool replay, viewerWon;
    const char* pointsText;
    double points;
    const char* claim;
    bool crate;
    const char* loop;
  };
  // Points are seen from the viewer's side. As attacker the viewer gains 12 or loses 8. In a
  // replay the viewer defends and the signs turn: the attacker's loss of 8 is the viewer's gain of
  // 8, and the attacker's gain of 12 is the viewer's loss of 12.
  const Case cases[] = {
      {"won attack", false, true, "Battle Points Gained", 12, "Claim", true, "victory_pvp_rewards_2"},
      {"lost attack", false, false, "Battle Points Lost", -8, "Close", false, "defeat_pvp"},
      {"won replay", true, true, "Battle Points Gained", 8, "Close", false, "victory_pvp_rewards_2"},
      {"lost replay", true, false, "Battle Points Lost", -12, "Close", false, "defeat_pvp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.replay) {
      // The viewer defends; the record's attacker is the other player.
      Value record = PvpBattles::buildRecord(opponent, Value("b-1"), player().getShip()->getConfig(), Value("foe"),
                                             Value::record({{"leaderboard", 3}, {"elo", 900}}));
      // The attacker's figures are set after the record is built, so the expected points do not
      // depend on what the builder works out from the ratings.
      record["attacker"].set("elo_win", 12);
      record["attacker"].set("elo_lose", -8);
      record["defender"].set("leaderboard", 3);
      pvp->startReplay(record);
    } else {
      pvp->startPvp(opponent, Value("b-2"));
    }
    auto window = std::make_shared<Window>();
    window->initialize(c.viewerWon, true, 0, 0, Value::record({{"scraps", 40}}));
    world->getWindowController()->push(window);
    EXPECT_EQ(window->isReplay(), c.replay);
    EXPECT_EQ(window->getText("BATTLE_POINTS"), c.pointsText);
    EXPECT_EQ(window->getText("BATTLE_POINTS_VALUE"), ShipInfoHelper::getStatValueColor(c.points, "BattlePoints", true));
    EXPECT_EQ(window->getFigures()["battlePoints"], Value(c.points));
    EXPECT_EQ(window->getText("CLAIM"), c.claim);
    EXPECT_EQ(window->getPendingCrate().has_value(), c.crate);
    EXPECT_EQ(window->getAnimation(2), c.loop);
    // A won replay runs the same loop animation as a won attack but pays nothing, so the missing
    // rewards title is what tells the two apart.
    EXPECT_EQ(window->getText("PVP_REWARDS_TITLE"), c.replay ? "" : "Rewards");
    if (c.viewerWon && !c.replay) {
      EXPECT_EQ(window->getText("REWARD_1"), "x 40");
      // The crate's count stands in slot 3 here, not in slot 2 right after the scrap as in a
      // campaign win.
      EXPECT_EQ(window->getText("REWARD_3"), "x 1");
    }
    // Unlike a campaign defeat, a lost PvP battle does react to claim. Without a crate the window
    // closes at once; with one it waits for the chest.
    window->claim();
    if (auto box = chest()) {
      EXPECT_TRUE(c.crate);
      EXPECT_TRUE(onWindowStack(window)) << "closed only after the chest";
      finishChest(box);
    }
    EXPECT_FALSE(onWindowStack(window));
    EXPECT_TRUE(events.empty()) << "a PvP result fires no campaign event";
    wait(2.5);
  }
}

// --- the picture -----------------------------------------------------------------------------------------

TEST_F(Results, ScreenshotOfAFirstThreeStarWinWithFourRewardKinds) {
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("results", W, H));
  // The share of health is shown as a percentage: 0.83 becomes "83%".
  player().getShip()->setShipHealth(0.83, true);
  auto window = campaignResults(true, 3, 0);
  // The third burst is out by 3.5 s, so at 3.6 s all three are there for the picture.
  wait(3.6);
  EXPECT_EQ(window->getSparks().size(), 3u);
  EXPECT_EQ(window->getText("PVE_TITLE"), "Scavenger");
  EXPECT_EQ(window->getText("YOUR_HP_VALUE"), "83%");
  kelmora::test::drawOnce({world->getWindowController()->getLayer()}, {0.02f, 0.03f, 0.08f, 1});
  EXPECT_TRUE(kelmora::test::keepScreenshot("campaign", "results_four_rewards.png"));
}

}  // namespace
}  // namespace korvane::test
