// The build shop on the real HUD: building cards with their texts and price rows, the staggered
// reveal on the simulation clock with its "all_items_loaded", the tutorial's restrictions, locked
// tier cards, the building limit, a refresh while tab switching is forbidden, and the crate and
// credits tabs with their purchases.
#include <gtest/gtest.h>

#include "game/core/EconomyData.h"
#include "game/core/Player.h"
#include "game/core/Tapjoy.h"
#include "fakes/FakeAdServices.h"
#include "game/core/UiHooks.h"
#include "game/colony/MapController.h"
#include "game/colony/manipulators/BuildingBuyer.h"
#include "game/colony/special/CollectablesPackController.h"
#include "game/core/player/TechTree.h"
#include "fakes/FakeSpaceScreens.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/render/system/DeckService.h"
#include "support/Rotations.h"
#include "game/ui/ShellTestSupport.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/BuildMenuController.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/hud/shop/ShopController.h"
#include "game/ui/popups/Popup.h"

namespace korvane::test {
namespace {

// Makes a building record with the fields the cards need: a name, a description made from it
// ("Hut" gives "Hut text") and a bare one-cell footprint. Extra fields are written last, so they
// would replace a default of the same key. The extra value must be a table, as its pointer is used
// unchecked.
Value building(const char* name, Value extra = Value::table()) {
  Value r = Value::record({{"name", name},
                           {"description", std::string(name) + " text"},
                           {"rotations", kelmora::test::rotation(1, 1)}});
  extra.tablePtr()->forEach([&](const Value& k, const Value& v) { r.set(k, v); });
  return r;
}

// Opens the shop through the real HUD's build menu, over a small catalogue of seven buildings made
// for these tests. Each test may replace parts of the configuration before it opens or refreshes
// the shop.
struct ShopTest : ShellTest {
  std::shared_ptr<BuildMenuController> menu;
  std::shared_ptr<ShopController> shop;
  void SetUp() override {
    ShellTest::SetUp();
    if (IsSkipped()) return;
    // Each building stands for one trait of a card: the hut takes energy, the farm gives it, has a
    // product and costs four materials, the air plant gives oxygen and the tower may stand once.
    // The lab, bakery and winery each need a technology that no test here grants.
    kelmora::config().set(
        "buildings",
        Value::record({{"hut", building("Hut", Value::record({{"energy", -2}, {"materials", Value::record({{"block", 2}})}}))},
                       {"farm", building("Farm", Value::record({{"energy", 5},
                                                                {"buffers", Value::list({Value::record({{"output", Value::record({{"veggie", 1}})}})})},
                                                                {"materials", Value::record({{"block", 1}, {"glass", 2}, {"steel", 3}, {"wire", 4}})}}))},
                       {"air", building("Air", Value::record({{"type", "oxygenplant"}, {"oxygen", 8}}))},
                       {"tower", building("Tower", Value::record({{"maximum_buildings", 1}}))},
                       {"lab", building("Lab", Value::record({{"required_tech", Value::list({"lab_tech"})}}))},
                       {"bakery", building("Bakery", Value::record({{"required_tech", Value::list({"bake_tech"})}}))},
                       {"winery", building("Winery", Value::record({{"required_tech", Value::list({"wine_tech"})}}))}}));
    // The product borrows a picture from the bundle, so that the card test can look up the very
    // same image and compare textures.
    kelmora::config().set("items", Value::record({{"veggie", Value::record({{"texture", "ui/icons/aliens.png"}})}}));
    // The farm and the hut are each listed in a second tab as well, so a tab other than Food has a
    // card to show.
    kelmora::config().set("shop", Value::record({{"food", Value::list({"hut", "farm", "air", "tower", "lab"})},
                                                 {"production", Value::list({"farm"})},
                                                 {"resources", Value::list({"hut"})},
                                                 {"residences", Value::table()}}));
    // The locked cards for the food tab, in one group of three and one of a single building. They
    // stay away until the quest named here is completed.
    kelmora::config().set("disabled_shop_items",
                          Value::record({{"disable_after", "mission_fruits"},
                                         {"tiers", Value::record({{"food", Value::list({Value::list({"lab", "bakery", "hut"}),
                                                                                        Value::list({"winery"})})}})}}));
    kelmora::config().set("tapjoy", Value::record({{"placements", Value::record({{"open_shop_inapps", "Open Shop Inapps"},
                                                                                   {"shop_item_id", "Shop item"},
                                                                                   {"not_enough_credits", "InsufficientCurrency"}})},
                                                   {"shop_item", Value::record({{"id", ""}, {"name", "Free credits"}})}}));
    // The two caps that the pack purchases below run into: 150 for space food and 5 for fusion
    // cells.
    kelmora::config().set("max_space_food", 150);
    kelmora::config().set("max_fusion_cells", 5);
    player();
    menu = game().getHudController()->getMainBottomHud()->getBuildMenuController();
    shop = menu->getShopController();
    // Empties the list of popups, so that a test finding one there knows it came from its own
    // steps.
    Popup::shown().clear();
  }
  // The cards' ids in the order they stand in the tab, so comparing the result checks the order
  // too.
  std::vector<std::string> cardIds() const {
    std::vector<std::string> ids;
    for (const auto& card : shop->getCards()) ids.push_back(card->getId().asString(""));
    return ids;
  }
  // Every card revealed, and past its show animation.
  void revealAll() {
    // A step is a sixtieth of a second, so 6 steps make the tenth between two cards. One interval
    // more than there are cards is given: four cards get 30 steps, where the last one appears at
    // step 24.
    step(6 * static_cast<int>(shop->getCards().size() + 1));
    for (const auto& card : shop->getCards()) {
      // Jumps to the end of the show animation on track 1, the track on which the tests then look
      // for the idle animations.
      if (auto s = skeletonOf(card)) s->finishAnimation(1);
    }
  }
  // The ids of the cards that are not locked, in the tab's order. Every card must have its
  // skeleton here, since it is used without a check.
  std::vector<std::string> allowedIds() const {
    std::vector<std::string> ids;
    for (const auto& card : shop->getCards()) {
      if (!skeletonOf(card)->isLocked()) ids.push_back(card->getId().asString(""));
    }
    return ids;
  }
  // Whether the card draws its unlock text (its slot is see-through unless the card is locked).
  static bool showsUnlockText(const kelmora::nui::PanelPtr& panel) {
    // The slot keeps its text even when the player can't see it, so the colour's alpha has to
    // decide. Above one half counts as visible.
    auto box = skeletonOf(panel)->getTextbox("UNLOCK_DESC");
    return box && box->worldColor().a > 0.5;
  }
  static std::string tag(const kelmora::nui::PanelPtr& panel, const char* name) {
    auto box = skeletonOf(panel)->getTextbox(name);
    return box ? box->getString().asString("") : "<none>";
  }
};

// Checks what the food tab puts on its cards before any of them is revealed. By index the cards
// are 0 hut, 1 farm, 2 air and 3 tower.
TEST_F(ShopTest, BuildingCardsShowTheirNumbersProductAndPriceRowsOfThree) {
  menu->_rolloutAppear();
  ASSERT_TRUE(shop->isOpen());
  EXPECT_EQ(shop->getCurrentTab(), ShopController::TABS::Food) << "Food when nothing is remembered";
  EXPECT_EQ(cardIds(), (std::vector<std::string>{"hut", "farm", "air", "tower"})) << "the lab lacks its tech";
  const auto& cards = shop->getCards();
  // A use of energy shows its minus sign and a gain is given a plus.
  EXPECT_EQ(tag(cards[0], "ENERGY_NUMBER"), "-2");
  EXPECT_EQ(tag(cards[1], "ENERGY_NUMBER"), "+5");
  EXPECT_EQ(tag(cards[1], "IS_PRODUCED"), "Produces");
  EXPECT_EQ(tag(cards[0], "IS_PRODUCED"), "");
  // The product's own icon, named by the first buffer's output as the catalogue writes it.
  auto productIcon = skeletonOf(cards[1])->getAttachmentProp("produced_resourse_icon");
  ASSERT_TRUE(productIcon && productIcon->getDeck()) << "the farm's card shows no product icon";
  auto source = kelmora::DeckService::instance().skeletons().source();
  // The source can be null, in which case the deck is null too and the assertion below stops the
  // test before it is used.
  auto veggie = source ? source->deckForImage("ui/icons/aliens.png") : nullptr;
  ASSERT_TRUE(veggie);
  // Textures are compared and not decks, so the card may draw the same picture through a deck of
  // its own.
  EXPECT_EQ(productIcon->getDeck()->texture(), veggie->texture());
  EXPECT_EQ(tag(cards[2], "OXYGEN_NUMBER"), "+8");
  EXPECT_EQ(tag(cards[1], "OXYGEN_NUMBER"), "") << "only oxygen plants show oxygen";
  EXPECT_EQ(tag(cards[0], "UNLOCK_DESC"), "Progress through missions to unlock this building");
  // The farm costs four materials and a row holds three, which gives rows of 3 and 1. The rows are
  // named by their index, starting at 0.
  auto rows = cards[1]->find(Value("vertical_list")).first->getChildren();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]->getId(), Value("horizontal_list0"));
  EXPECT_EQ(rows[0]->getChildren().size(), 3u);
  EXPECT_EQ(rows[1]->getId(), Value("horizontal_list1"));
  EXPECT_EQ(rows[1]->getChildren().size(), 1u);
  // The badge is a child of the card with the number 0 as its id. The locked tier cards are
  // checked for its absence by the same id.
  EXPECT_TRUE(cards[0]->find(Value(0)).first) << "an unseen building carries a New badge";
  EXPECT_EQ(kelmora::nui::NUI::Globals()["hut"].as<kelmora::nui::Panel>(), cards[0]) << "tutorial arrows find cards by id";
}

// Steps the clock by hand, so each reveal is checked at an exact frame. The first part follows one
// undisturbed reveal; the second breaks into a running one in three ways.
TEST_F(ShopTest, CardsRevealOneEveryTenthOfASecondAndTheRevealReportsItsEnd) {
  menu->_rolloutAppear();
  recordEvents();
  auto shown = [&] {
    int n = 0;
    for (const auto& card : shop->getCards()) n += card->isShowing() ? 1 : 0;
    return n;
  };
  EXPECT_EQ(shown(), 0);
  step(6);
  EXPECT_EQ(shown(), 1);
  step(6);
  EXPECT_EQ(shown(), 2);
  // Makes 30 steps in all. The fourth card came at step 24, and by now the end of the reveal has
  // been reported, once.
  step(18);
  EXPECT_EQ(shown(), 4);
  EXPECT_EQ(events->count("all_items_loaded"), 1u);

  struct Case {
    const char* name;
    // What is done while the food tab's reveal is still running.
    std::function<void()> during;
    // Counted from just before the interrupted reveal's first steps. The tab switch gives 1, which
    // is the new tab's own report; the refresh gives 2, one from each reveal; closing gives 1, as
    // no new reveal follows.
    std::size_t fired;  // by the end of everything
  };
  const Case cases[] = {{"a tab switch ends the old reveal silently", [&] { shop->_setTab(Value("production")); }, 1},
                        {"a refresh of the same tab: both reveals report", [&] { shop->refresh(); }, 2},
                        {"closing reports", [&] { menu->_rolloutDisappear(); }, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!shop->isOpen()) menu->_rolloutAppear();
    // Going to production and back makes the reveal of the food tab start afresh, whichever tab
    // the case before has left open.
    shop->_setTab(Value("production"));
    shop->_setTab(Value("food"));
    // Drops what the two switches themselves reported, so that only the reveal now running and
    // what follows it are counted.
    events->fired.clear();
    // 7 steps are past the first card at 6 and short of the second at 12, so the reveal is surely
    // under way when it is disturbed.
    step(7);
    c.during();
    // A full second, more than the four tenths that four cards need, so a reveal started by the
    // disturbance can also end.
    step(60);
    EXPECT_EQ(events->count("all_items_loaded"), c.fired);
  }
}

// Sets the two kinds of restriction alone and together, and checks which cards stay open. The
// other cards are not taken out of the tab: they are revealed too, but locked.
TEST_F(ShopTest, RestrictionsRevealTheOtherCardsDisabled) {
  auto hut = game().getMapController()->getBuildingBuyer()->getBuildingFactory()->create("hut");
  struct Case {
    const char* name;
    // The ids that remain allowed. Nil means that this restriction is not in force.
    Value restricted;
    // An id and a number: only that building is allowed, and only while fewer than that number
    // stand. With 2 as the number, two standing huts leave nothing to buy.
    Value toNumber;
    int hutsStanding;
    // In the last case each restriction alone would leave one card open, the farm or the hut. As a
    // card has to pass both, none is left.
    std::vector<std::string> allowed;
  };
  const Case cases[] = {
      {"none", Value(), Value(), 0, {"hut", "farm", "air", "tower"}},
      {"a list", Value::list({"farm", "air"}), Value(), 0, {"farm", "air"}},
      {"up to two huts, none standing", Value(), Value::list({"hut", 2}), 0, {"hut"}},
      {"up to two huts, two standing", Value(), Value::list({"hut", 2}), 2, {}},
      {"both: each card must pass both", Value::list({"farm"}), Value::list({"hut", 2}), 0, {}},
  };
  menu->_rolloutAppear();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::shared_ptr<kelmora::MapObject>> placed;
    // The huts are placed before the restrictions are set, so that they are counted when the cards
    // are judged. They stand two cells apart, at 2 and 4 in row 18, and each covers one cell.
    for (int i = 0; i < c.hutsStanding; ++i) {
      auto h = game().getMapController()->getBuildingBuyer()->getBuildingFactory()->create("hut");
      game().addMapObject(h, MapPair{2.0 + 2 * i, 18});
      placed.push_back(h);
    }
    shop->setRestrictedItems(c.restricted);
    shop->setRestrictedItemToNumBuildings(c.toNumber);
    // One of the two being set is enough. An empty result, as in the last case, still counts as
    // restricted.
    EXPECT_EQ(shop->areRestrictionsEnabled(), !c.restricted.isNil() || !c.toNumber.isNil());
    revealAll();
    EXPECT_EQ(allowedIds(), c.allowed);
    for (const auto& card : shop->getCards()) {
      const bool allowed = std::find(c.allowed.begin(), c.allowed.end(), card->getId().asString("")) != c.allowed.end();
      // The animations are compared by name, which works only after revealAll() has carried each
      // card past its show animation.
      EXPECT_EQ(skeletonOf(card)->getCurrentAnimation(1), allowed ? "idle" : "idle_disabled") << card->getId().toString();
    }
    // Takes the huts off the map again, so the next case starts from none standing.
    for (const auto& p : placed) game().removeMapObject(p);
    shop->setRestrictedItems(Value());
    // An empty table is given here where the cases use nil. The check after the loop shows that
    // this too lifts the restriction.
    shop->setRestrictedItemToNumBuildings(Value::table());
  }
  (void)hut;
  EXPECT_FALSE(shop->areRestrictionsEnabled()) << "an empty list lifts the number restriction";
}

TEST_F(ShopTest, ARefreshWhileTabSwitchingIsForbiddenRebuildsTheTabOnScreen) {
  // Production holds a single card, the farm, which makes a rebuilt tab easy to tell from the old
  // one.
  shop->setLastSavedTab("production");
  menu->_rolloutAppear();
  shop->setCanSwitchTabs(false);
  // A copy of the list, which keeps the old cards alive. A new card can't then get the address of
  // an old one, so the comparison of pointers below is reliable.
  const auto before = shop->getCards();
  const int population = shop->getPopulation();
  // The hut is not in this tab, so the only card here, the farm, has to come back locked. Setting
  // the restriction is itself what rebuilds the tab; refresh() is not called.
  shop->setRestrictedItems(Value::list({"hut"}));
  EXPECT_EQ(shop->getCurrentTab(), ShopController::TABS::Production);
  EXPECT_EQ(shop->getPopulation(), population + 1) << "rebuilt";
  ASSERT_EQ(shop->getCards().size(), 1u);
  EXPECT_NE(shop->getCards()[0], before[0]) << "new cards, not the stale ones";
  revealAll();
  EXPECT_TRUE(skeletonOf(shop->getCards()[0])->isLocked()) << "the new restriction applies";
  // A real tap on the tab bar, since the ban is meant for the player's own switching.
  tap(shop->getTabBar(), "category_food");
  EXPECT_EQ(shop->getCurrentTab(), ShopController::TABS::Production) << "the player still may not switch";
  // Closing and opening again lifts the ban without a call to setCanSwitchTabs(true).
  menu->_rolloutDisappear();
  menu->_rolloutAppear();
  tap(shop->getTabBar(), "category_food");
  EXPECT_EQ(shop->getCurrentTab(), ShopController::TABS::Food) << "the next opening may switch again";
}

// Each case prepares the remembered tab, then opens and closes the shop once. The tab is looked at
// while open, while closed, and in what is remembered afterwards.
TEST_F(ShopTest, TheShopRemembersItsLastTabAndTheSpaceMapSetsItToFood) {
  struct Case {
    const char* name;
    std::function<void()> before;
    // Optional because the shop's current tab is itself empty while it is closed.
    std::optional<int> opens;
  };
  const Case cases[] = {{"a closed tab", [&] { shop->setLastSavedTab("crates"); }, ShopController::TABS::Crates},
                        {"a string that names no tab", [&] { shop->setLastSavedTab("armoury"); }, ShopController::TABS::Food},
                        {"the space map shown", [&] {
                           // Residences is set first, so that Food on opening must come from the
                           // visit to the space map and not from a value left by the case before.
                           shop->setLastSavedTab("residences");
                           game().fakeSpaceScreens()->showSpaceMap();
                           game().fakeSpaceScreens()->hideSpaceMap();
                         }, ShopController::TABS::Food}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    menu->_rolloutAppear();
    EXPECT_EQ(shop->getCurrentTab(), c.opens);
    menu->_rolloutDisappear();
    EXPECT_FALSE(shop->getCurrentTab()) << "no current tab while closed";
    // For the unknown name this means that Food is remembered from now on in its place.
    EXPECT_EQ(shop->getLastSavedTab(), c.opens) << "the hide remembers it";
  }
}

// The same shop can be shown by the rollout or as a window of its own, and its one close button
// has to do the right thing for each. The test goes from the window to the rollout, then tries
// both while a building is being placed.
TEST_F(ShopTest, OnTheWindowStackTheShopsCloseButtonTakesItOffAndPutsTheRolloutsCancelBack) {
  const auto& windows = *game().getWindowController();
  menu->pushShopToWindow();
  ASSERT_EQ(windows.getWindows().size(), 1u);
  EXPECT_TRUE(shop->isOpen());
  EXPECT_FALSE(menu->isRolledOut());
  // The tap goes to the close button only if the shop is the top window. Otherwise it gets null,
  // and tap() fails with its message about the missing skeleton.
  tap(game().getWindowController()->getWindows().back() == shop ? shop->getView()->find(Value("closeSpine")).first : nullptr, "close");
  EXPECT_TRUE(windows.getWindows().empty());
  EXPECT_FALSE(shop->isOpen());
  menu->_rolloutAppear();
  tap(shop->getView()->find(Value("closeSpine")).first, "close");
  EXPECT_FALSE(menu->isRolledOut()) << "the rollout's own cancel again";

  menu->_enterPurchaseMode("hut", nullptr, MapPair{8, 18});
  // Has to hold before going on: without a purchase under way, the two openings below would be
  // expected to work.
  ASSERT_TRUE(game().getMapController()->getBuildingBuyer()->isBuying());
  menu->pushShopToWindow();
  menu->_rolloutAppear();
  EXPECT_TRUE(windows.getWindows().empty()) << "neither opens while a building is placed";
  EXPECT_FALSE(menu->isRolledOut());
}

TEST_F(ShopTest, LockedTierCardsFollowTheOtherCardsOnceTheirQuestIsDone) {
  menu->_rolloutAppear();
  EXPECT_EQ(cardIds(), (std::vector<std::string>{"hut", "farm", "air", "tower"})) << "none before the quest";
  // This is the quest that the locked tiers in SetUp() wait for.
  kelmora::AchievementService::instance()._registerCompletedQuest("mission_fruits");
  // The shop was already open when the quest was completed, so its cards are made again to take
  // the change in.
  shop->refresh();
  // lab and bakery count 1 and 2 in a group of 3; the hut is available; winery counts 3 in a
  // group of 1 and is skipped.
  EXPECT_EQ(shop->getLockedItems().at("food"), (std::vector<std::string>{"lab", "bakery"}));
  EXPECT_EQ(cardIds(), (std::vector<std::string>{"hut", "farm", "air", "tower", "lab", "bakery"}));
  revealAll();
  // The first four cards are the available ones, so index 4 is the first locked card.
  auto lab = shop->getCards()[4];
  EXPECT_TRUE(skeletonOf(lab)->isLocked());
  // The unlock text has its own animation on track 2, beside the idle one on track 1.
  EXPECT_EQ(skeletonOf(lab)->getCurrentAnimation(2), "unlock_information_on");
  EXPECT_FALSE(lab->find(Value(0)).first) << "a locked card carries no New badge";
  step();
  EXPECT_TRUE(showsUnlockText(lab));
  // Available cards hold an unlock text as well, as the hut's does in the first test. What is
  // checked is that it can't be seen.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_FALSE(showsUnlockText(shop->getCards()[i])) << cardIds()[i] << " is available";
}

TEST_F(ShopTest, ACardWhoseLimitIsReachedBringsTheLimitPopupAndBuysNothing) {
  // With a list of two, the tower is the second card. It has to be changed before the shop opens,
  // since the cards are made from it then.
  kelmora::config()["shop"].set("food", Value::list({"hut", "tower"}));
  menu->_rolloutAppear();
  revealAll();
  auto tower = shop->getCards()[1];
  ASSERT_EQ(tower->getId(), Value("tower"));
  // Tells the ledger directly that a tower was placed, without putting one on the map. That makes
  // 1 of at most 1. The card is already on screen by then, so the limit must be noticed at the
  // tap.
  game().getEconomy()->handleEvent("placed_on_map", {Value("tower")});
  tap(tower, "background");
  ASSERT_FALSE(Popup::shown().empty());
  EXPECT_EQ(Popup::shown().back()->getTitle()->get(), "Building limit reached");
  EXPECT_FALSE(game().getMapController()->getBuildingBuyer()->isBuying());
  // The refusal leaves the shop open, so the player can go on choosing.
  EXPECT_TRUE(menu->isRolledOut());
}

// Buys one pack per case by tapping its card, and compares the balances, the popup and the
// analytics calls. A wrapper around the popup hook also notes the credits at the moment a popup is
// pushed.
TEST_F(ShopTest, APackIsPaidBeforeItsCrateOpensAndLimitsChargeNothing) {
  auto ga = analytics();
  // The action name "Buy" is what the loop below searches for in the recorded calls to count
  // purchases.
  kelmora::config().set("misc", Value::record({{"analytics", Value::record({{"buy_pack", Value::record({{"category", "M"}, {"action", "Buy"}})},
                                                                            {"opened_shop", Value::record({{"category", "M"}, {"action", "Open"}})}})}}));
  auto& p = *game().getPlayer();
  // No balance used here is negative, so if no popup came through the hook, the last check would
  // fail on this value.
  double creditsWhenCrateShows = -1;
  auto& hooks = UiHooks::get();
  // Kept for two reasons: the wrapper passes each popup on to it, and the test puts it back at the
  // end.
  auto push = hooks.pushPopup;
  hooks.pushPopup = [&](const std::shared_ptr<kelmora::Object>& popup) {
    // Later popups overwrite the value. The crate is the last case, so it is the crate's moment
    // that remains.
    creditsWhenCrateShows = p.getCredits();
    if (push) push(popup);
  };
  struct Case {
    const char* name;
    Value pack;
    // The balances before the tap. The four numbers in the next line are the balances expected
    // after it, except that scraps are given as the gain.
    double credits, spaceFood, fusionCells;
    double creditsAfter, spaceFoodAfter, fusionCellsAfter, scrapsAdded;
    const char* popup;
  };
  const Value crate = Value::record({{"pages", Value::table()}});
  // Space food at 149 with a pack of 50 ends at 150, not 199, and the full 4 credits are paid: 10
  // becomes 6. At 150 the pack is refused and the 10 credits stay.
  const Case cases[] = {
      {"scraps", Value::record({{"id", "s"}, {"credits_cost", 3}, {"scraps", 40}}), 10, 0, 0, 7, 0, 0, 40, nullptr},
      {"space food to its cap", Value::record({{"id", "f"}, {"credits_cost", 4}, {"space_food", 50}}), 10, 149, 0, 6, 150, 0, 0, nullptr},
      {"space food at its cap", Value::record({{"id", "f"}, {"credits_cost", 4}, {"space_food", 50}}), 10, 150, 0, 10, 150, 0, 0,
       "Space Food limit reached"},
      {"fusion cells at their cap", Value::record({{"id", "c"}, {"credits_cost", 4}, {"fusion_cells", 1}}), 10, 0, 5, 10, 0, 5, 0,
       "Fusion Cell limit reached"},
      {"short of credits", Value::record({{"id", "s"}, {"credits_cost", 30}, {"scraps", 40}}), 10, 0, 0, 10, 0, 0, 0, "Not enough credits"},
      {"a crate", Value::record({{"id", "r"}, {"credits_cost", 8}, {"type", "resource"}, {"content", crate}}), 10, 0, 0, 2, 0, 0, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Popup::shown().clear();
    ga->calls.clear();
    // Adds the difference to the wanted balance, which may be negative, so each case starts from
    // its exact numbers whatever the last one left.
    p.addCredits(c.credits - p.getCredits(), true);
    p.addSpaceFood(c.spaceFood - p.getSpaceFood(), true);
    p.addFusionCells(c.fusionCells - p.getFusionCells(), true);
    // Scraps are not reset between cases, so the amount before the tap is kept and only the gain
    // is compared.
    const double scraps = p.getScraps();
    // The list holds just this pack, so the card at index 0 is the one being tested.
    kelmora::config().set("resource_conversion_packs", Value::list({c.pack}));
    shop->setLastSavedTab("crates");
    if (!shop->isOpen()) menu->_rolloutAppear();
    // The shop stays open from the second case on, and only a refresh makes its card from the new
    // pack.
    shop->refresh();
    revealAll();
    ASSERT_EQ(shop->getCards().size(), 1u);
    tap(shop->getCards()[0], "background");
    EXPECT_EQ(p.getCredits(), c.creditsAfter);
    EXPECT_EQ(p.getSpaceFood(), c.spaceFoodAfter);
    EXPECT_EQ(p.getFusionCells(), c.fusionCellsAfter);
    EXPECT_EQ(p.getScraps() - scraps, c.scrapsAdded);
    if (c.popup) {
      ASSERT_FALSE(Popup::shown().empty());
      EXPECT_EQ(Popup::shown().back()->getTitle()->get(), c.popup);
      // Closed here, so that no refusal popup is still up when the next case taps its card.
      Popup::shown().back()->close();
    }
    // Decided by the case's name, so renaming that case in the table has to be done here too.
    const bool sent = std::string(c.name) != "short of credits";
    int buys = 0;
    // The length is checked first, because not every call need have a second argument.
    for (const auto& call : ga->calls) buys += call.args.size() > 1 && call.args[1] == Value("Buy") ? 1 : 0;
    EXPECT_EQ(buys, sent ? 1 : 0) << "buy_pack goes out for every purchase, a refusal at a limit too";
  }
  // 10 credits less the price of 8 leave 2. A crate shown before the payment would have given 10.
  EXPECT_EQ(creditsWhenCrateShows, 2) << "the crate opens with its price already paid";
  // The wrapper refers to local variables of this test, so it must not stay in the shared hooks
  // once the test returns.
  hooks.pushPopup = push;
}

TEST_F(ShopTest, PartsPacksWaitForAShipPartsCrateAndTheCreditsTabWaitsForTheOfferWall) {
  kelmora::config().set("resource_conversion_packs",
                        Value::list({Value::record({{"id", "Basic Resource Pack"}, {"credits_cost", 8}, {"content", Value::table()}}),
                                     Value::record({{"id", "Small Parts Pack"}, {"credits_cost", 25}, {"ship_content", Value::table()}})}));
  shop->setLastSavedTab("crates");
  menu->_rolloutAppear();
  // The pack with ship parts is in the configuration, but no card is made for it.
  EXPECT_EQ(cardIds(), (std::vector<std::string>{"Basic Resource Pack"}));
  auto rows = shop->getCards()[0]->find(Value("vertical_list")).first->getChildren();
  ASSERT_EQ(rows.size(), 1u);
  // Here the row's name has no index, unlike the rows of building materials in the first test.
  EXPECT_EQ(rows[0]->getId(), Value("horizontal_list")) << "the credits price sits alone in its row";

  auto tapjoy = fakes::readyOfferWall();
  shop->_setTab(Value("inapps"));
  EXPECT_TRUE(shop->getCards().empty()) << "no offer wall ready";
  // Leaving for another tab and coming back makes the credits tab open a second time, which is
  // what the calls below are about.
  shop->_setTab(Value("food"));
  shop->_setTab(Value("inapps"));
  std::vector<std::string> ops;
  for (const auto& call : tapjoy->calls) {
    // Plain reads of the status are left out, as their number is not what this test is about. The
    // rest is kept in order as operation and first argument.
    if (call.operation != "getPlacementStatus") ops.push_back(call.operation + " " + call.args[0].toString());
  }
  // The first visit requests the placement and queries the item; the second only queries again,
  // which gives three entries.
  EXPECT_EQ(ops, (std::vector<std::string>{"requestPlacement Open Shop Inapps", "queryPlacementStatus Shop item",
                                           "queryPlacementStatus Shop item"}))
      << "the tab's own placement once per run, then a status query each time";
}

// Calls the check directly with sample prices. The sign may come first, as in "$4.99", or last, as
// in "4,99 €"; "FREE" keeps the default font though it has no sign, while "GRATIS" does not.
TEST_F(ShopTest, PriceTextsWithoutACurrencySignUseTheFallbackFontShifted) {
  struct Case {
    const char* text;
    const char* font;
    bool shifted;
  };
  for (const Case c : {Case{"FREE", "default", false}, Case{"", "default", false}, Case{"$4.99", "default", false},
                       Case{"4,99 €", "default", false}, Case{"¥120", "default", false}, Case{"GRATIS", "fallback", true}}) {
    SCOPED_TRACE(c.text);
    const auto [font, shifted] = ShopController::_checkCurrencySymbol(c.text);
    EXPECT_EQ(font, c.font);
    EXPECT_EQ(shifted, c.shifted);
  }
}

}  // namespace
}  // namespace korvane::test
