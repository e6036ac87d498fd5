// The chest claim popup on the bundle's placeholder skeletons, headless: its waves and pages, the
// button's states, the tokens' looks, the lock, the send-back switch, its texts, the stacks it
// goes on, and crates on the bundled colony map opening into it.
// A person looks at build/screenshots/chest/: wave.png shows the chest popup over the dark
// underlay after its first wave of a twelve-item box flew out: "You found these items!" at the
// top, five tokens in a row over the open chest, the first two revealed (a yellow
// "exoskeleton" and a grey "car" picture) with their counts, and the green "Collect" button below. build/screenshots/crates/: on_the_map.png shows three crates
// on the explored ground (left a brown common one, in the middle a pristine one under the grey
// "locked" picture, right a purple rare ship-part one); opened.png the same ground after the
// common crate was touched and its chest opened: its three closed tokens with their counts over the
// chest, "You found these items!" above and "Collect" below.
#include "game/ui/popups/ChestClaimPopup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "game/colony/BuildingMap.h"
#include "game/colony/ColonyBundle.h"
#include "game/colony/special/CollectablesPackController.h"
#include "game/colony/view/StartingAreas.h"
#include "game/core/Player.h"
#include "game/core/UiHooks.h"
#include "game/core/config/GameConfig.h"
#include "game/core/space/ShipInfoHelper.h"
#include "game/ui/ShellTestSupport.h"
#include "game/ui/UIController.h"
#include "game/ui/UiTestSupport.h"
#include "game/ui/WindowController.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/tools/TableHelpers.h"
#include "kelmora/map/WorldTestSupport.h"
#include "kelmora/render/system/DeckService.h"
#include "kelmora/render/system/RenderService.h"
#include "kelmora/render/system/Unpacker.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "support/LogCapture.h"
#include "support/Screenshot.h"

namespace korvane::test {
namespace {

using kelmora::config;
using kelmora::spine::SpineObject;
using T = BuildingMap::TILES;
using Type = ChestClaimPopup::CHEST_TYPE;

// The short form of a chest record for a plain resource; ship parts carry a level and a rarity as
// well and are written out where they are needed.
Value item(const char* type, double num) { return Value::record({{"type", type}, {"num", num}}); }
// The two types alternate and the count equals the position: items(3) gives 1 exoskeleton, 2 cars
// and 3 exoskeletons. Distinct counts tell the tokens apart, and items(0) is an empty table.
Value items(int n) {
  Value list = Value::table();
  for (int i = 0; i < n; ++i) list.append(item(i % 2 ? "car" : "exoskeleton", i + 1));
  return list;
}

// Chests here go onto the real popup stack and are worked through their claim button. Their states
// move on when animations end, so the helpers end those by hand where waiting would make a test
// depend on the length of a record.
struct ChestTest : ShellTest {
  void SetUp() override {
    ShellTest::SetUp();
    if (IsSkipped()) return;
    loadGameConfiguration(sourceBundle());
    player();
  }
  WindowController& popups() { return *root->getPopupController(); }
  WindowController& windows() { return *root->getWindowController(); }
  // Being on the stack or not is how the tests see whether a chest has closed. The comparison is
  // by pointer, so another chest on the same stack does not count.
  bool onStack(WindowController& stack, const std::shared_ptr<ChestClaimPopup>& chest) {
    const auto& all = stack.getWindows();
    return std::find(all.begin(), all.end(), chest) != all.end();
  }
  // Without further arguments the chest has no friend and no container and counts as a popup. The
  // step after the push lets the button get past its entrance, so the first press finds it ready.
  std::shared_ptr<ChestClaimPopup> pushed(Value chestType, Value list, ChestClaimPopup::Callback callback = {},
                                          Value skin = Value("resources_0")) {
    auto chest = std::make_shared<ChestClaimPopup>(std::move(chestType), std::move(list), std::move(callback), Value(),
                                                   nullptr, std::move(skin), true, nullptr);
    popups().push(chest);
    step();
    return chest;
  }
  // A finger on the claim button.
  void pressClaim(const std::shared_ptr<ChestClaimPopup>& chest) {
    tap(chest->getPanel(ChestClaimPopup::BUTTON_ID), "claim");
    step();
  }
  // Every token still flying out lands.
  static void land(const std::shared_ptr<ChestClaimPopup>& chest) {
    // Token numbers count from 1. A token that is already idle is skipped, so landing can be asked
    // for again without disturbing it.
    for (int i = 1; i <= int(chest->getTokens().size()); ++i) {
      if (!chest->isTokenIdle(i)) chest->tokenSkeleton(i)->finishAnimation(1);
    }
  }
  // The fallback text makes a missing button show up as a failed comparison instead of a null
  // access.
  static std::string buttonAnimation(const std::shared_ptr<ChestClaimPopup>& chest) {
    auto s = chest->getSkeleton(ChestClaimPopup::BUTTON_ID);
    return s ? s->getCurrentAnimation(1) : "<none>";
  }
};

// A wave takes two presses, one that throws the tokens out and one that reveals them, and a last
// press closes the chest. Twelve items therefore need three waves and seven presses.
TEST_F(ChestTest, BoxesOpenInWavesOfFiveOffTheFrontOfEachPageWithTheirEntrances) {
  struct Case {
    const char* name;
    int page1, page2;  // items on the pages (page 2 with the skin "weapon_1")
    std::vector<int> waves;
    std::vector<std::string> chestOpenings;
  };
  // A wave never mixes pages: 3 and 2 items on two pages come out as two waves, although together
  // they would fit into one of five.
  const Case cases[] = {
      {"twelve items: 5, 5 and 2", 12, 0, {5, 5, 2}, {"chest_opening_resources_0", "chest_opening_resources_0", "chest_opening_resources_0"}},
      {"exactly five: one wave", 5, 0, {5}, {"chest_opening_resources_0"}},
      {"one item", 1, 0, {1}, {"chest_opening_resources_0"}},
      {"two pages: the second opens in its own skin", 3, 2, {3, 2}, {"chest_opening_resources_0", "chest_opening_weapon_1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorded events are emptied so that the count at the end belongs to this case alone.
    events->fired.clear();
    int called = 0;
    auto chest = pushed(Value(Type::MapReward), items(c.page1), [&](const Value&, bool) { ++called; });
    // The second page is added while the chest is already showing but before its first press, so
    // the first wave still comes from page 1.
    if (c.page2) chest->addToPage(2, items(c.page2), Value("weapon_1"));
    for (std::size_t w = 0; w < c.waves.size(); ++w) {
      SCOPED_TRACE(w);
      pressClaim(chest);
      const int count = c.waves[w];
      ASSERT_EQ(int(chest->getTokens().size()), count);
      EXPECT_EQ(chest->getSkeleton("chest")->getCurrentAnimation(1), c.chestOpenings[w]);
      for (int n = 1; n <= count; ++n) {
        // The animation's name holds the size of the wave and the token's place in it: the third
        // of five plays "chest_opening_5_3". Track 2 runs the shared base beside it.
        EXPECT_EQ(chest->tokenSkeleton(n)->getCurrentAnimation(1), "chest_opening_" + std::to_string(count) + "_" + std::to_string(n));
        EXPECT_EQ(chest->tokenSkeleton(n)->getCurrentAnimation(2), "chest_opening_base");
      }
      land(chest);
      EXPECT_EQ(chest->tokenSkeleton(1)->getCurrentAnimation(1), "idle");
      pressClaim(chest);  // reveals them all
      EXPECT_EQ(called, 0);
    }
    // The event belongs to a wave and not to the chest, so twelve items fire it three times.
    EXPECT_EQ(events->count(ChestClaimPopup::OPEN_CHEST_EVENT), c.waves.size());
    EXPECT_EQ(events->argsOf(ChestClaimPopup::OPEN_CHEST_EVENT).front(), Value(Type::MapReward));
    pressClaim(chest);
    EXPECT_EQ(called, 1) << "the last claim calls back once";
    EXPECT_FALSE(onStack(popups(), chest));
  }
}

TEST_F(ChestTest, AnEmptyBoxClosesAtTheFirstPressWithTheItemListAndDoneCallback) {
  Value given;
  int done = 0;
  // The list is passed as nil, yet the callback must receive an empty table, so a caller can walk
  // it without a check of its own.
  auto chest = std::make_shared<ChestClaimPopup>(Value(Type::MapReward), Value(), [&](const Value& list, bool) { given = list; },
                                                 Value(), nullptr, Value(), true, [&] { ++done; });
  popups().push(chest);
  step();
  // With nothing to throw out, the first press goes straight to the closing: both callbacks run
  // and no opening event is fired.
  pressClaim(chest);
  EXPECT_TRUE(given.isTable());
  EXPECT_EQ(given.len(), 0u);
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(chest->getTokens().empty());
  EXPECT_FALSE(onStack(popups(), chest));
  EXPECT_EQ(events->count(ChestClaimPopup::OPEN_CHEST_EVENT), 0u);
}

TEST_F(ChestTest, TheButtonWaitsForTheFirstTokenAndCollectRevealsOnlyTheLandedOnes) {
  // The placeholder's button records end at once: "appear" and "pressed" are over by the next frame.
  auto chest = pushed(Value(Type::MapReward), items(3));
  EXPECT_EQ(buttonAnimation(chest), "idle_glowing");
  // A bare tap is used instead of the helper because the helper steps a frame, and by then
  // "pressed" would be over.
  tap(chest->getPanel(ChestClaimPopup::BUTTON_ID), "claim");
  EXPECT_TRUE(chest->isButtonLocked());
  EXPECT_EQ(buttonAnimation(chest), "pressed");
  step();
  // The button stays inactive while no token has landed, which keeps a quick second press from
  // counting as a collect.
  EXPECT_EQ(buttonAnimation(chest), "inactive");
  pressClaim(chest);
  EXPECT_EQ(chest->getTokens().size(), 3u) << "a press while the tokens fly is ignored";
  EXPECT_FALSE(chest->getWave()[0]["claimed"].truthy());

  // The second token lands first, to show that one landed token, whichever it is, gives the button
  // back.
  chest->tokenSkeleton(2)->finishAnimation(1);
  EXPECT_FALSE(chest->isButtonLocked());
  EXPECT_EQ(buttonAnimation(chest), "idle_glowing");
  EXPECT_EQ(chest->getButtonText(), "Collect");
  // This press reveals what has landed and no more. With nothing landed left to reveal, the text
  // changes to "Claim!" although two tokens still fly.
  pressClaim(chest);
  EXPECT_TRUE(chest->getWave()[1]["claimed"].truthy());
  EXPECT_FALSE(chest->getWave()[0]["claimed"].truthy()) << "still flying";
  EXPECT_FALSE(chest->getWave()[2]["claimed"].truthy());
  EXPECT_EQ(chest->getButtonText(), "Claim!");

  // A touch on a landed token reveals it alone; a second touch changes nothing.
  chest->tokenSkeleton(1)->finishAnimation(1);
  step();
  tap(chest->getTokens()[0], "icon");
  step();
  EXPECT_TRUE(chest->getWave()[0]["claimed"].truthy());
  EXPECT_EQ(chest->tokenSkeleton(1)->getCurrentAnimation(1), "open");
  EXPECT_FALSE(chest->getWave()[2]["claimed"].truthy());
  // With the last token down, the next press has something to reveal, so it must not close the
  // chest; the one after it does.
  chest->tokenSkeleton(3)->finishAnimation(1);
  pressClaim(chest);
  EXPECT_TRUE(chest->getWave()[2]["claimed"].truthy());
  EXPECT_TRUE(onStack(popups(), chest));
  pressClaim(chest);
  EXPECT_FALSE(onStack(popups(), chest));
}

TEST_F(ChestTest, TokensShowTheirItemsByTheChestsLook) {
  // One ship part serves three cases, so a difference between their tokens comes from the type of
  // the chest.
  const Value part = Value::record({{"type", "plasma_cannon"}, {"num", 1}, {"level", 3}, {"rarity", "rare"}});
  // Scraps have no type; a flag marks them, and the token must still show their count.
  const Value scraps = Value::record({{"scraps", true}, {"num", 40}});
  struct Case {
    const char* name;
    const char* type;
    Value record;
    const char* amount;
    const char* animation;
    bool shipPart;
  };
  // The chest's type decides on the count: the same single part reads "1" from a battle and shows
  // nothing from a ship-part crate or a wonder.
  const Case cases[] = {
      {"a resource of a map crate, with its count", Type::MapReward, item("car", 12), "12", "open", false},
      {"scraps", Type::HiveReward, scraps, "40", "open", false},
      {"an unknown item: an empty token", Type::MapReward, item("no_such_item", 2), "2", "open", false},
      {"a ship part of a ship-part crate: no count", Type::ShipPartsReward, part, "", "open_ship_part", true},
      {"a wonder's part: no count", Type::WonderItemReward, part, "", "open_ship_part", true},
      {"a battle's part keeps its count", Type::EnemyReward, part, "1", "open_ship_part", true},
      {"a battle's resource", Type::EnemyReward, item("car", 3), "3", "open", false},
      {"a daily goal's resource chest", Type::DailygoalRewardShipParts, item("car", 4), "4", "open", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The chest gets a copy of the record, so marks it sets, such as a claimed item, cannot reach
    // the next case through the shared values.
    auto chest = pushed(Value(c.type), Value::list({kelmora::_::deepcopy(c.record)}));
    pressClaim(chest);
    ASSERT_EQ(chest->getTokens().size(), 1u);
    auto token = chest->tokenSkeleton(1);
    // The count is on the token while it still flies; the kind of opening shows only after the
    // reveal.
    EXPECT_EQ(text(token, "AMOUNT"), c.amount);
    land(chest);
    pressClaim(chest);
    EXPECT_EQ(token->getCurrentAnimation(1), c.animation);
    // A ship part has a second skeleton nested in its token, and a resource has none, so the
    // part's texts are read only where it exists.
    auto nested = chest->tokenPart(1);
    EXPECT_EQ(bool(nested), c.shipPart);
    if (nested) {
      EXPECT_EQ(text(nested, "LEVEL"), "3");
      // The expected figure comes from the game's own calculation, so a change of balance in the
      // config does not break the test. The chest record calls the grade "rarity", the helper
      // "quality".
      const auto value = ShipInfoHelper::calculateItemValue(Value::record({{"id", "plasma_cannon"}, {"level", 3}, {"quality", "rare"}}));
      ASSERT_TRUE(value);
      // The value is rounded half up before it is formatted: 12.5 would become 13.
      EXPECT_EQ(text(nested, "MAIN_STATISTIC"), kelmora::formatNumber(std::floor(*value + 0.5)));
      EXPECT_EQ(text(nested, "NAME"), "Cannon");
      EXPECT_EQ(nested->getCurrentAnimation(1), "switch_cannon") << "the part's own show animation";
      EXPECT_EQ(nested->getCurrentAnimation(2), "rarity_rare");
    }
    // The chest was revealed but not claimed, so it is still on the stack and has to be removed by
    // hand.
    popups().remove(chest);
  }
  // Looked at after the cases have built their tokens: the record in the config must not carry
  // what a token adds to its own, or one token would change the look of the next.
  const Value shared = config()["ship_item_part_icon"]["spine"];
  EXPECT_EQ(shared["scale"], Value(1)) << "the tokens build from copies";
  EXPECT_TRUE(shared["idle_animations"].isNil());
  EXPECT_FALSE(shared["tags"]["LEVEL"].isTable());
}

TEST_F(ChestTest, ALockedChestOffersItsPriceAndPlaysTheUnlockPressEvenAfterUnlocking) {
  struct Case {
    double cost;
    const char* top;
    const char* button;
  };
  // The two prices cover the singular and the plural, "1 credit" and "3 credits"; the button names
  // the bare number in both.
  const Case cases[] = {{1, "Unlock chest for 1 credit?", "Unlock for 1"}, {3, "Unlock chest for 3 credits?", "Unlock for 3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cost);
    // This constructor takes no items: the chest starts empty and gets its page when it is
    // unlocked.
    auto chest = std::make_shared<ChestClaimPopup>(Value(Type::MapReward), Value("resources_1"), true, nullptr);
    // The lock is set before the push, so the chest already comes up with the price and the unlock
    // look of its button.
    chest->setIsLocked(true, c.cost);
    popups().push(chest);
    step();
    EXPECT_EQ(chest->topText(), c.top);
    EXPECT_EQ(text(chest->getSkeleton("chest_claim"), "YOU_GOT_A_GIFT_FROM"), c.top);
    EXPECT_EQ(text(chest->getSkeleton(ChestClaimPopup::BUTTON_ID), "UNLOCK_FOR_X"), c.button);
    EXPECT_EQ(buttonAnimation(chest), "idle_glowing_unlock") << "after appear_unlock";
    chest->claim();
    EXPECT_TRUE(chest->getTokens().empty()) << "presses on a locked chest are ignored";
    // Unlocked and filled as the crate does it.
    chest->setIsLocked(false, c.cost);
    // Seven items make a wave of 5 and one of 2, so the button can also be watched on a press long
    // after the unlocking.
    chest->addToPage(1, items(7), Value("resources_1"));
    chest->claim();
    EXPECT_EQ(chest->getTokens().size(), 5u);
    EXPECT_EQ(buttonAnimation(chest), "pressed_unlock");
    EXPECT_EQ(chest->topText(), "You found these items!");
    land(chest);
    // The first of these presses reveals the five landed tokens; the second throws out the
    // remaining two.
    pressClaim(chest);
    pressClaim(chest);
    EXPECT_EQ(chest->getTokens().size(), 2u);
    EXPECT_EQ(buttonAnimation(chest), "pressed_unlock") << "the first lock decides the press";
    popups().remove(chest);
  }
}

TEST_F(ChestTest, TopTextsFollowTheChestType) {
  // The friend's name is read from "uname" inside "gc". A record without it leaves the end of the
  // gift text blank, while no record at all gives "a friend!".
  const Value named = Value::record({{"gc", Value::record({{"uname", "Nova"}})}});
  struct Case {
    const char* type;
    int count;
    Value friendRecord;
    const char* top;
  };
  // The ship-part text goes by the number of items, 1 or 2 here, and a type the chest does not
  // know falls back to the gift's text.
  const Case cases[] = {
      {Type::DailygoalReward, 1, {}, "Daily goal reward!"},
      {Type::DailygoalRewardShipParts, 1, {}, "Daily goal reward!"},
      {Type::EnemyReward, 1, {}, "Reward items from battle"},
      {Type::Gift, 1, named, "You got gift from Nova"},
      {Type::Gift, 1, Value::table(), "You got gift from "},
      {Type::Gift, 1, {}, "You got gift from a friend!"},
      {Type::HiveReward, 1, {}, "Reward items from hive"},
      {Type::MapReward, 1, {}, "You found these items!"},
      {Type::ShipPartsReward, 1, {}, "You found this ship part!"},
      {Type::ShipPartsReward, 2, {}, "You found these ship parts!"},
      {Type::WonderItemReward, 1, {}, "Wonderful rewards!"},
      {Type::WonderResourceReward, 1, {}, "Wonderful rewards!"},
      {"some_new_kind", 1, {}, "You got gift from a friend!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.count));
    // The chest is never shown: its top text follows from the type, the items and the friend
    // alone.
    ChestClaimPopup chest(Value(c.type), items(c.count), {}, c.friendRecord, nullptr, Value(), true, nullptr);
    EXPECT_EQ(chest.topText(), c.top);
  }
  // A chest made with no type counts as a map reward.
  ChestClaimPopup untyped(Value(), Value(), true, nullptr);
  EXPECT_EQ(untyped.getChestType(), Value(Type::MapReward));
}

TEST_F(ChestTest, AGiftChestOffersToSendBackOnlyWhenTheLastGiftIsOldEnough) {
  // The timestamps are set back from the game's own clock, in seconds. 3600 is too recent for a
  // gift in return and 86400 is old enough; a friend with no timestamp gets no switch.
  const double now = game().getTime();
  struct Case {
    const char* name;
    Value friendRecord;
    bool switchShown;
    int taps;
    bool sendBack;
  };
  const Case cases[] = {
      {"never gifted: no switch, nothing sent", Value::table(), false, 0, false},
      {"gifted an hour ago: no switch", Value::record({{"gift_timestamp", now - 3600}}), false, 0, false},
      {"gifted a day ago: on at first", Value::record({{"gift_timestamp", now - 86400}}), true, 0, true},
      {"one touch turns it off", Value::record({{"gift_timestamp", now - 86400}}), true, 1, false},
      {"two touches back on", Value::record({{"gift_timestamp", now - 86400}}), true, 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The optional tells a callback that never ran from one that ran with false.
    std::optional<bool> sent;
    auto container = kelmora::nui::NUI::create(Value::record({{"size", kelmora::nui::NUI::ScreenSize()}}));
    popups().push(container);
    // The chest is given a container and shown inside it; the container is what stands on the
    // popup stack.
    auto chest = std::make_shared<ChestClaimPopup>(Value(Type::Gift), items(1), [&](const Value&, bool back) { sent = back; },
                                                   c.friendRecord, container, Value(), true, nullptr);
    chest->show(nullptr);
    step();
    EXPECT_EQ(chest->hasSendBackSwitch(), c.switchShown);
    EXPECT_EQ(bool(chest->getPanel("switch")), c.switchShown);
    EXPECT_EQ(text(chest->getSkeleton("chest_claim"), "SEND_BACK"), c.switchShown ? "Send back" : "");
    // The switch starts on and each tap turns it over, so one tap ends off and two end on.
    for (int i = 0; i < c.taps; ++i) {
      tap(chest->getPanel("switch"), "checkbox_icon");
      step();
    }
    if (c.switchShown) EXPECT_EQ(chest->getSkeleton("switch")->getCurrentAnimation(1), c.sendBack ? "on" : "off");
    EXPECT_EQ(chest->getView()->getParent(), container) << "shown inside the container";
    // The three claims throw out the single token, reveal it and close the chest, which hands the
    // switch's state to the callback.
    chest->claim();
    land(chest);
    chest->claim();
    chest->claim();
    ASSERT_TRUE(sent);
    EXPECT_EQ(*sent, c.sendBack);
    EXPECT_FALSE(chest->getView()->getParent()) << "a container chest takes itself out";
    EXPECT_FALSE(onStack(popups(), chest));
    // The chest takes out its own view and leaves the container, which the test made and so has to
    // remove and destroy.
    popups().remove(container);
    container->destroy();
  }
}

TEST_F(ChestTest, OpenersPutTheChestOnTheirStack) {
  struct Case {
    const char* type;
    bool onPopups;
  };
  // Hive rewards open among the windows, map and battle rewards among the popups.
  const Case cases[] = {{Type::HiveReward, false}, {Type::MapReward, true}, {Type::EnemyReward, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // The box is opened with an empty table, so one claim is enough to close it.
    player()->openCollectableBox(Value::table(), 1, Value(c.type), Value("resources_0"));
    auto& stack = c.onPopups ? popups() : windows();
    ASSERT_FALSE(stack.getWindows().empty());
    auto chest = std::dynamic_pointer_cast<ChestClaimPopup>(stack.getWindows().back());
    ASSERT_TRUE(chest);
    // The chest must know which stack holds it, since it removes itself from there when it closes.
    EXPECT_EQ(chest->isPopup(), c.onPopups);
    EXPECT_EQ(chest->getChestType(), Value(c.type));
    EXPECT_TRUE(chest->isShowing().value_or(false));
    chest->claim();
    EXPECT_FALSE(onStack(stack, chest)) << "an empty box closes off its own stack";
  }
}

TEST_F(ChestTest, ClosingAfterAMapCrateAsksForTheAdOnceAndTheTimersHoldThePopupWeakly) {
  ASSERT_TRUE(game().getTapjoy());
  // The ad request is seen through the log, and a line counts when it names both the request and
  // the chest opening.
  auto adRequests = [](const kelmora::test::LogCapture& log) {
    return std::count_if(log.lines().begin(), log.lines().end(), [](const kelmora::test::LogLine& line) {
      return line.message.find("Tapjoy request ad") != std::string::npos && line.message.find("Chest open") != std::string::npos;
    });
  };
  for (bool fromMap : {true, false}) {
    SCOPED_TRACE(fromMap ? "a crate touched on the map" : "a reward");
    // The capture lives for one pass, so the second count does not include the request of the
    // first.
    kelmora::test::LogCapture log;
    player()->setChestTouchOnMap(fromMap);
    auto chest = pushed(Value(Type::MapReward), items(2));
    pressClaim(chest);
    land(chest);
    pressClaim(chest);
    pressClaim(chest);
    EXPECT_FALSE(onStack(popups(), chest));
    // Closing clears the mark, so a later chest that is a plain reward does not ask for an ad.
    EXPECT_FALSE(player()->getChestTouchOnMap());
    EXPECT_EQ(adRequests(log), fromMap ? 1 : 0);
  }
  // A chest dropped while its sound and haptics wait leaves nothing behind to run.
  auto opened = pushed(Value(Type::MapReward), items(2));
  pressClaim(opened);
  // Once the stack and the test have let go, a strong reference kept by a timer would hold the
  // chest alive, and the weak pointer shows that.
  std::weak_ptr<ChestClaimPopup> weak = opened;
  popups().remove(opened);
  opened.reset();
  EXPECT_TRUE(weak.expired());
  // Time runs on after the chest is gone, so the callbacks still waiting come due and have to cope
  // without it.
  step(90);
}

TEST_F(ChestTest, AChestOpenedInWavesLooksLikeAGameScreen) {
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("chest", W, H));
  auto chest = pushed(Value(Type::MapReward), items(12));
  pressClaim(chest);
  // The tokens are landed by hand and the frames after it let the picture settle before the
  // touches.
  land(chest);
  step(30);
  for (int i = 1; i <= 2; ++i) {
    // The loop counts tokens from 1 and the vector from 0. The first two are an exoskeleton and a
    // car, so both pictures appear revealed.
    tap(chest->getTokens()[i - 1], "icon");
    step();
  }
  step(30);
  kelmora::test::drawOnce(root->getLayers());
  EXPECT_TRUE(kelmora::test::keepScreenshot("chest", "wave.png"));
}

// --- crates on the bundled colony map -------------------------------------------------------------

struct ChestWindowTest : UiTest {
  static constexpr int W = 1136, H = 640;

  // The order matters: the config is loaded before what reads it, the map controller is set before
  // map() is used, and the UI comes last because it is built on that controller.
  void SetUp() override {
    if (!colonyBundleAssembled()) GTEST_SKIP() << "the bundle is not assembled";
    loadGameConfiguration(sourceBundle());
    kelmora::RenderService::instance().createWindow({double(W), double(H)});
    kelmora::test::useGeneratedBundle();
    kelmora::DeckService::instance().loadAtlasMetadataFromConfig(config()["atlases"]);
    auto half = Value::function([](const kelmora::Args&) { return Value(0.5); }, "half");
    kelmora::Unpacker::instance().initFunctions(Value::record({{"default", half}, {"ui", half}, {"popups", half}}));
    camera = std::make_shared<kelmora::test::FixedCamera>();
    // The default camera is shared by the game objects beyond this test, so the tear-down takes it
    // back.
    kelmora::GameObject::setDefaultCamera(camera);
    // A fixed seed makes the random draws the same on each run.
    kelmora::Random::seed(3);
    auto controller = std::make_shared<MapController>();
    game().setMapController(controller);
    controller->getMap()->initGrid();
    // The first starting area, explored.
    const Value area = config()["default_unfogged_areas"][1];
    centre = {area[2].asNumber(), area[3].asNumber()};
    // The conversion reaches 3 cells past the area's radius, so there is buildable ground for
    // crates around its edge too.
    map().convertObjectGridAtCells(map().getCellsInRadius(centre, area[1].asNumber() + 3), {{T::UnexploredBuildable, T::Buildable}});
    unfogStartingAreas(map());
    player();
    place<MainDepot>("main_warehouse", {centre.x - 8, centre.y});
    root = std::make_shared<UIController>(controller);
  }
  void TearDown() override { kelmora::GameObject::setDefaultCamera(nullptr); }

  BuildingMap& map() { return *game().getMapController()->getMap(); }
  CollectablesPackController& crates() { return *game().getCollectablesPackController(); }
  // A crate of the kind on the first free anchor near the centre, `right` cells across the screen.
  CollectablesPackPtr crate(const char* kind, int right, bool shipParts = false) {
    const Value record = config()["collectables"][kind];
    for (int down = 0; down < 8; ++down) {
      // One step right adds 1 to both x and y; one step down adds 1 to x and takes 1 from y. With
      // right = -3 and down = 1 the anchor is the centre moved by (-2, -4).
      const MapPair anchor{centre.x + right + down, centre.y + right - down};
      auto made = shipParts ? crates()._createShipPartsPack(record, anchor) : crates()._createCollectablePack(record, anchor);
      // A refused anchor gives null and the search goes one cell further down. After eight
      // refusals the result is null, so the tests assert on it.
      if (made) return made;
    }
    return nullptr;
  }
  // Null means that the stack is empty or that another kind of popup lies on top, which is how the
  // tests notice a popup above the chest.
  std::shared_ptr<ChestClaimPopup> topChest() {
    const auto& windows = root->getPopupController()->getWindows();
    return windows.empty() ? nullptr : std::dynamic_pointer_cast<ChestClaimPopup>(windows.back());
  }
  static void step(int frames) {
    for (int i = 0; i < frames; ++i) kelmora::Engine::get().step(1.0 / 60);
  }
  static void land(const std::shared_ptr<ChestClaimPopup>& chest) {
    for (int i = 1; i <= int(chest->getTokens().size()); ++i) {
      if (!chest->isTokenIdle(i)) chest->tokenSkeleton(i)->finishAnimation(1);
    }
  }

  std::shared_ptr<kelmora::test::FixedCamera> camera;
  std::shared_ptr<UIController> root;
  MapPair centre;
};

TEST_F(ChestWindowTest, ALockedCratesWindowUnlocksOrCancelsThroughItsControls) {
  // One crate serves the three cases, so their order matters: the last one opens and destroys it.
  auto locked = crate("pristine_resource_pack", 0);
  ASSERT_TRUE(locked);
  locked->setLocked(true);
  struct Case {
    const char* name;
    double credits;
    const char* press;
    bool open, crateLeft;
  };
  // The crate's price is 2 credits: 1 is too few, and 2 pay for it exactly.
  const Case cases[] = {
      {"cancel closes the window and leaves the crate", 10, "cancel", false, true},
      {"too few credits keep the window and the lock, and say so above it", 1, "unlock", true, true},
      {"the price opens the crate into the window", 2, "unlock", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    while (!root->getPopupController()->getWindows().empty()) root->getPopupController()->pop();
    // Taking away what the player has before adding sets the balance to the exact amount of the
    // case.
    player()->deductCredits(player()->getCredits());
    player()->addCredits(c.credits);
    // Selecting a locked crate does not open it: it brings up the locked chest and holds the
    // crate's countdown meanwhile.
    locked->onSelect();
    auto chest = topChest();
    ASSERT_TRUE(chest);
    EXPECT_TRUE(chest->isLocked());
    EXPECT_TRUE(locked->isBeingInteractedWith());
    if (std::string(c.press) == "cancel") {
      chest->cancel();
    } else {
      chest->unlock();
    }
    const auto& windows = root->getPopupController()->getWindows();
    EXPECT_EQ(std::find(windows.begin(), windows.end(), chest) != windows.end(), c.open);
    EXPECT_EQ(locked->isDestroyed(), !c.crateLeft);
    if (!c.open) {
      EXPECT_FALSE(locked->isBeingInteractedWith()) << "the countdown runs again";
    }
    // This is the refused unlock. The new popup lies above the chest, and after the pop the same
    // chest is on top again, still locked.
    if (c.crateLeft && c.open) {
      EXPECT_NE(topChest(), chest) << "the not-enough popup";
      EXPECT_TRUE(chest->isLocked());
      root->getPopupController()->pop();
      EXPECT_EQ(topChest(), chest);
      EXPECT_TRUE(locked->isBeingInteractedWith()) << "shown again, the chest holds the countdown again";
    }
    if (!c.crateLeft) {
      EXPECT_TRUE(chest->isClaimed());
      EXPECT_FALSE(chest->getTokens().empty()) << "opened at once";
      // The whole price is taken, 2 - 2 = 0.
      EXPECT_EQ(player()->getCredits(), 0);
      land(chest);
      // The unlock has already thrown out the tokens, so two claims are left: one reveals them and
      // one closes the chest.
      chest->claim();
      chest->claim();
      EXPECT_FALSE(topChest()) << "claimed and closed";
      EXPECT_FALSE(player()->getChestTouchOnMap());
    }
  }
}

TEST_F(ChestWindowTest, AnOpenedCrateShowsItsWindowOverTheColony) {
  constexpr int SW = 1136, SH = 640;
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("crates", SW, SH));
  // Three columns, at -3, 0 and 3, keep the crates apart on the screen.
  auto common = crate("common_resource_pack", -3);
  auto locked = crate("pristine_resource_pack", 0);
  auto parts = crate("ship_parts_pack_rare", 3, true);
  ASSERT_TRUE(common && locked && parts);
  locked->setLocked(true);
  // An update of zero length lets the crates take on their state, such as the lock just set,
  // without using up their time.
  for (const auto& c : {common, locked, parts}) c->update(0);
  step(120);
  const auto& layer = map().getObjectLayer();
  layer->setViewport(kelmora::platform::gfx::Viewport::pixels(SW, SH));
  auto view = std::make_shared<kelmora::platform::gfx::Camera>();
  // The view is centred on the locked crate and lifted by 100, so its neighbours stand to its left
  // and right.
  const auto at = locked->prop->getLoc();
  view->setLoc(at.x, at.y + 100);
  view->setScl(1.2);
  layer->setCamera(view);
  // The map's layer goes first so that the UI's layers are drawn over it.
  std::vector<kelmora::platform::gfx::LayerPtr> layers{layer};
  for (const auto& l : root->getLayers()) layers.push_back(l);
  kelmora::test::drawOnce(layers);
  EXPECT_TRUE(kelmora::test::keepScreenshot("crates", "on_the_map.png"));

  // Opened: the common crate goes and its chest opens into what it gave.
  common->onSelect();
  auto chest = topChest();
  ASSERT_TRUE(chest);
  // The page is filled when the crate is touched, before the first claim; its 3 items then fit
  // into one wave.
  EXPECT_EQ(chest->getPages().at(1).content.size(), 3u);
  EXPECT_TRUE(common->isDestroyed());
  chest->claim();
  EXPECT_EQ(chest->getTokens().size(), 3u);
  land(chest);
  step(120);
  // The layers collected before the crate was opened are drawn again, so the chest has to show up
  // on one of these.
  kelmora::test::drawOnce(layers);
  EXPECT_TRUE(kelmora::test::keepScreenshot("crates", "opened.png"));
}

}  // namespace
}  // namespace korvane::test
