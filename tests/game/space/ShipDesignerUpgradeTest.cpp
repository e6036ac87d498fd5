// The designer's paying actions through the information panel's touch areas, with real fingers on
// the panel kit and a colony warehouse holding the materials: hull and part upgrades with their
// not-enough popups and purchases, the guards where the panel offers no upgrade, scrapping,
// finishing a repair, the one-time advice and the restored selection; then the panel's states
// and texts and the tooltip's previews.
#include <gtest/gtest.h>

#include "fakes/Deliveries.h"
#include "fakes/FakeBuildings.h"
#include "game/core/EconomyData.h"
#include "game/space/CampaignMissionController.h"
#include "game/core/config/ConfigFiles.h"
#include "game/core/space/ShipInfoHelper.h"
#include "game/space/ShipDesignerTestSupport.h"
#include "game/ui/popups/NotEnoughPopup.h"
#include "game/ui/story/TutorialWrapper.h"

namespace korvane::test {
namespace {

using E = ShipDesigner::EVENTS;

// Puts the designer fixture beside a warehouse the economy can draw on, then drives the
// information panel by touch and checks what was paid, changed and fired. A test first sets hull,
// scrap, credits and campaign, then opens the designer, which also empties the recorded events and
// sounds, and then selects and presses. Results are read back from the player's own records, the
// economy's stock, the panel's animation and texts, and the list of shown popups. The
// parameterised suites below run the same path over tables of rows.
struct UpgradeTest : DesignerTest {
  std::shared_ptr<fakes::FakeMainWarehouse> warehouse;

  // A skip raised in the base SetUp leaves only that function, so this one must test for it again
  // before it touches the game.
  void SetUp() override {
    DesignerTest::SetUp();
    if (IsSkipped()) return;
    kelmora::config().set("items", configfiles::registerTexts(kelmora::test::bundleConfig("items")));
    kelmora::config().set("item_upgrade_costs", kelmora::test::bundleConfig("item_upgrade_costs"));
    warehouse = place<fakes::FakeMainWarehouse>("main_warehouse", {2, 2});
    // Limits well above the largest fixed delivery below, 300 titanium, so that what a test stores
    // is not cut off by a full warehouse.
    warehouse->maxItems = 5000;
    warehouse->maxItemsPerType = 1000;
    // Mission 15 leaves the fixture's level 10 hull upgradable; with mission 7 the same hull is
    // capped, as the guard rows show.
    campaignLevel(15);
    // The list of shown popups is static and outlives a test. Emptying it last keeps notEnough()
    // and topPopup() from finding a popup of an earlier test.
    Popup::shown().clear();
  }
  // A campaign whose one chapter is open up to that mission.
  void campaignLevel(int level) {
    // A fresh controller replaces the one in the game, so a test may call this again after SetUp.
    // It has to do so before open() if the panel is to be built with the new limit.
    auto campaign = std::make_shared<CampaignMissionController>();
    campaign->deserialize(Value::record({{"unlockedMissionIDs", Value::list({level})}}));
    game().setCampaignMissionController(campaign);
  }
  void store(const std::string& type, double n) {
    // Zero is skipped, so rows that hold no titanium and shortfalls as large as the whole cost
    // need no special case in the tests.
    if (n > 0) fakes::deliverItems(*warehouse, type, n);
  }
  // Counts through the economy and not on the warehouse, so the tests see the same amount the game
  // pays from.
  double stock(const std::string& type) { return game().getEconomy()->getItemCount(type); }
  // Writes straight into the holder's record: the Value taken from getConfig() shares its table
  // with the ship, so no write-back is needed. Only these three keys change; the parts mounted by
  // the base fixture stay in their slots. Call it before open(), so that the panel is built from
  // the new values.
  void hull(const char* id, int level, double health = 1, bool station = false) {
    auto holder = station ? player()->getSpaceStation() : player()->getShip();
    Value record = holder->getConfig();
    record.set("shipId", id);
    record.set("level", level);
    record.set("health", health);
  }
  // Sets an absolute amount: whatever is held is deducted first, then n is added. credits() works
  // the same way.
  void scrap(double n) {
    player()->deductScraps(player()->getScraps());
    player()->addScraps(n);
  }
  void credits(double n) {
    player()->deductCredits(player()->getCredits());
    player()->addCredits(n, true);
  }
  std::shared_ptr<kelmora::spine::SpineObject> info() { return skeletonOf(designer().getInformationPanel()); }
  std::shared_ptr<kelmora::spine::SpineObject> tip() { return skeletonOf(designer().getTooltip()); }
  std::string infoText(const char* tag) { return text(info(), tag); }
  // Track 1 carries the panel's state, whose animation name the tests compare; the rarity runs
  // apart from it on track 2.
  std::string state() { return info()->getCurrentAnimation(1); }
  void press(const char* area) { tap(designer().getInformationPanel(), area); }
  // Searches from the newest popup back and passes over other kinds and closed ones. A null result
  // therefore means that no such popup is open, and several tests assert just that.
  std::shared_ptr<NotEnoughPopup> notEnough() {
    for (auto it = Popup::shown().rbegin(); it != Popup::shown().rend(); ++it) {
      if (auto p = std::dynamic_pointer_cast<NotEnoughPopup>(*it); p && p->isOpen()) return p;
    }
    return nullptr;
  }
  // The last popup shown, whatever its kind and whether or not it is still open; null when none
  // was shown. It serves the scrap confirmation, which notEnough() would pass over.
  std::shared_ptr<Popup> topPopup() { return Popup::shown().empty() ? nullptr : Popup::shown().back(); }
  // Lists material types only. Missing scrap has its own element in the popup, so a popup asking
  // for scrap alone gives an empty list.
  std::vector<std::string> missingMaterials(const NotEnoughPopup& p) {
    std::vector<std::string> out;
    for (const auto& [type, element] : p.getMaterialElements()) out.push_back(type);
    return out;
  }
  // A tap that lifts where it went down, so the part is selected and not dragged. The designer
  // must be open and the part displayed. The assertion ends only this helper, not the calling
  // test.
  void select(const Value& part) {
    auto cell = cellOf(part);
    ASSERT_TRUE(cell);
    down(at(cell));
    up(at(cell));
    step(2);
  }
  // Counts pages with the advice text in the waiting queue and in the dialog now on screen,
  // because an entry may already have moved from the one to the other.
  std::size_t adviceCount() {
    const auto& wrapper = game().getTutorialWrapper();
    std::size_t n = 0;
    auto count = [&](const Value& entry) {
      // An entry either keeps its pages under "text" or is itself the list of pages; both end up
      // as one list to walk.
      const Value pages = entry["text"].isTable() ? entry["text"] : entry;
      for (std::size_t i = 1; i <= pages.len(); ++i) {
        // Content that is not a localized string gives null here and is not counted.
        auto text = pages[int(i)]["content"].as<kelmora::LocalizedString>();
        if (text && text->getKey() == "SHIP_DESIGNER_ONE_TIME_NOT_ENOUGH_POPUP1") ++n;
      }
    };
    for (const auto& entry : wrapper->getDialogQueue()) count(entry);
    // The current dialog holds bare pages, so each is wrapped in a list of one to fit the counting
    // above.
    for (const auto& page : wrapper->getCurrentDialog()) count(Value::list({page}));
    return n;
  }
};

// --- the hull ----------------------------------------------------------------------------------------

struct HullRow {
  const char* name;
  const char* shipId;
  int level;
  bool station;
  double scrapHeld, titaniumHeld;
  // No popup: upgraded at once. Else what the popup asks for.
  bool popup;
  // Only whether this is above zero is compared, against the presence of the popup's scrap
  // element; the amount itself shows in the price.
  double missingScrap;
  std::vector<std::string> missing;
  // Credits for the shortfall alone. In the rows 60 missing scrap cost 6, 80 missing titanium cost
  // 8, and 3 missing scrap still cost 1.
  double price;
  // After the upgrade (at once or after the purchase).
  double scrapAfter, titaniumAfter;
  // The ship id carries the level, so it changes with each upgrade; from adventurer_10 to
  // marauder_11 the class changes too.
  const char* nextId;
};

// WithParamInterface adds the row to an existing fixture, which keeps the warehouse and all
// helpers available to the parameterised tests.
struct HullUpgrades : UpgradeTest, ::testing::WithParamInterface<HullRow> {};

// Held stock is used up before credits are asked for. In TitaniumShort the upgrade takes 500 of
// 550 scrap and leaves 50, uses all 120 titanium and sells the other 80 of 200 for 8 credits. In
// ScrapHeld 130 less 100 leaves 30 and no popup appears.
const HullRow HULLS[] = {
    {"ScrapHeld", "adventurer_4", 4, false, 130, 0, false, 0, {}, 0, 30, 0, "adventurer_5"},
    {"ScrapShort", "adventurer_4", 4, false, 40, 0, true, 60, {}, 6, 0, 0, "adventurer_5"},
    {"ThreeScrapShortCostsOneCredit", "adventurer_4", 4, false, 97, 0, true, 3, {}, 1, 0, 0, "adventurer_5"},
    {"TitaniumShort", "adventurer_10", 10, false, 550, 120, true, 0, {"titanium"}, 8, 50, 0, "marauder_11"},
    {"BothHeld", "adventurer_10", 10, false, 500, 250, false, 0, {}, 0, 0, 50, "marauder_11"},
    {"StationCostsScrapOnly", "space_station_1", 1, true, 40, 0, false, 0, {}, 0, 0, 0, "space_station_2"},
};

TEST_P(HullUpgrades, PayScrapAndMaterialsOrSellTheShortfall) {
  const HullRow& row = GetParam();
  hull(row.shipId, row.level, 1, row.station);
  scrap(row.scrapHeld);
  store("titanium", row.titaniumHeld);
  // More than the dearest row's price of 8, so each purchase in this test can go through.
  credits(20);
  open(row.station);
  const std::size_t ownedBefore = owned().len();
  press("upgrade_click");
  // Shares its table with the player's record, so the same variable shows the old level before the
  // purchase and the new one after it.
  const Value record = row.station ? player()->getSpaceStationConfig() : player()->getShipConfig();
  if (row.popup) {
    auto popup = notEnough();
    ASSERT_TRUE(popup);
    EXPECT_EQ(record["level"], Value(row.level)) << "nothing is paid before the purchase";
    EXPECT_EQ(player()->getScraps(), row.scrapHeld);
    EXPECT_EQ(missingMaterials(*popup), row.missing);
    EXPECT_EQ(popup->getScrapElement() != nullptr, row.missingScrap > 0);
    EXPECT_EQ(popup->getCreditsToSpend(), row.price);
    // Buying also carries out the waiting upgrade; there is no second press on the panel, and the
    // checks below hold for both paths.
    popup->pressBuy();
    EXPECT_EQ(player()->getCredits(), 20 - row.price);
  }
  EXPECT_EQ(record["level"], Value(row.level + 1));
  EXPECT_EQ(record["shipId"], Value(row.nextId));
  EXPECT_EQ(player()->getScraps(), row.scrapAfter);
  EXPECT_EQ(stock("titanium"), row.titaniumAfter);
  std::vector<kelmora::Args> upgraded;
  for (const auto& f : events->fired) {
    if (f.event == E::ShipUpgraded) upgraded.push_back(f.args);
  }
  ASSERT_EQ(upgraded.size(), 1u);
  EXPECT_EQ(upgraded[0][0], Value(row.nextId));
  EXPECT_EQ(upgraded[0][1], Value(row.level + 1));
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "upgrade_ship"), 1);
  // A new hull class takes every mounted part off, each with its event before the upgrade's.
  const bool stripped = std::string(row.nextId) == "marauder_11";
  // The two parts are the cannon and the shield the base fixture mounts in slots 1 and 3. They
  // return to the owned parts and are not lost.
  EXPECT_EQ(owned().len(), ownedBefore + (stripped ? 2 : 0));
  EXPECT_EQ(events->count(E::DetachedPart), stripped ? 2u : 0u);
  if (stripped) {
    // Keeps the index of the last detach event and of the upgrade event, so one comparison proves
    // that both detachments came first.
    std::size_t lastDetached = 0, upgradedAt = 0;
    for (std::size_t i = 0; i < events->fired.size(); ++i) {
      if (events->fired[i].event == E::DetachedPart) lastDetached = i;
      if (events->fired[i].event == E::ShipUpgraded) upgradedAt = i;
    }
    EXPECT_LT(lastDetached, upgradedAt);
    EXPECT_EQ(player()->getShipConfig()["items"].len(), 0u);
  }
}

// The row's name becomes the test's suffix, so it must be unique within the table and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Designer, HullUpgrades, ::testing::ValuesIn(HULLS),
                         [](const ::testing::TestParamInfo<HullRow>& info) { return std::string(info.param.name); });

TEST_F(UpgradeTest, APurchaseWithTooFewCreditsLeavesThePopupAndPaysNothing) {
  hull("adventurer_4", 4);
  scrap(40);
  // The 60 missing scrap cost 6 credits, so 5 is one too few.
  credits(5);
  open();
  press("upgrade_click");
  auto popup = notEnough();
  ASSERT_TRUE(popup);
  popup->pressBuy();
  EXPECT_TRUE(popup->isOpen());
  EXPECT_EQ(player()->getCredits(), 5);
  EXPECT_EQ(player()->getScraps(), 40);
  EXPECT_EQ(player()->getShipConfig()["level"], Value(4));
}

struct GuardRow {
  const char* name;
  const char* shipId;
  int level;
  int campaign;
  const char* message;
};

struct HullGuards : UpgradeTest, ::testing::WithParamInterface<GuardRow> {};

// The last level is decided before the campaign: level 50 shows the maximum message at mission 3,
// where a campaign cap would also apply, and at mission 200.
const GuardRow GUARDS[] = {
    {"CampaignCap", "adventurer_10", 10, 7, "Play through campaign to upgrade further"},
    {"LastLevel", "dreadnaught_50", 50, 3, "Maximum ship level reached"},
    {"LastLevelWhateverTheCampaign", "dreadnaught_50", 50, 200, "Maximum ship level reached"},
};

TEST_P(HullGuards, ShowTheBlueprintStateAndAPressPaysNothing) {
  const GuardRow& row = GetParam();
  hull(row.shipId, row.level);
  campaignLevel(row.campaign);
  // Scrap and titanium are plentiful, so a refusal cannot come from a shortage. The level 10 row
  // would otherwise cost 500 scrap and 200 titanium.
  scrap(50000);
  store("titanium", 300);
  open();
  EXPECT_EQ(state(), "ship_information_blueprints");
  EXPECT_EQ(infoText("NEED_BLUEPRINTS"), row.message);
  press("upgrade_click");
  EXPECT_EQ(player()->getShipConfig()["level"], Value(row.level));
  EXPECT_EQ(player()->getScraps(), 50000);
  EXPECT_EQ(stock("titanium"), 300);
  EXPECT_FALSE(notEnough());
  EXPECT_EQ(events->count(E::ShipUpgraded), 0u);
}

INSTANTIATE_TEST_SUITE_P(Designer, HullGuards, ::testing::ValuesIn(GUARDS),
                         [](const ::testing::TestParamInfo<GuardRow>& info) { return std::string(info.param.name); });

// --- parts ----------------------------------------------------------------------------------------

Value costOf(const Value& part) {
  // The helper fills the table with material type to amount for the part's present level. Take the
  // cost before pressing upgrade, since afterwards the same call asks for the next level's cost.
  Value cost = Value::table();
  ShipInfoHelper::getUpgradeCost(part["id"], part["level"].asNumber(), part["quality"], cost);
  return cost;
}

TEST_F(UpgradeTest, APartWithItsMaterialsHeldRisesAndPaysThem) {
  open();
  // This Value shares its table with the owned part, so its level is seen to rise without looking
  // the part up again.
  const Value laser = ownedPart("plasma_beam", 4);
  const Value cost = costOf(laser);
  // One more than needed of each material: a stock of 1 afterwards proves that the exact cost was
  // taken and not the whole stock.
  cost.tablePtr()->forEach([&](const Value& k, const Value& v) { store(k.toString(), v.asNumber() + 1); });
  select(laser);
  EXPECT_EQ(state(), "item_information");
  press("upgrade_click");
  EXPECT_EQ(laser["level"], Value(5));
  cost.tablePtr()->forEach([&](const Value& k, const Value&) { EXPECT_EQ(stock(k.toString()), 1) << k.toString(); });
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "upgrade_ship_part"), 1);
  EXPECT_EQ(infoText("LEVEL"), "Level 5");
  EXPECT_FALSE(notEnough());
}

TEST_F(UpgradeTest, APartShortOfOneMaterialSellsOnlyTheShortfall) {
  open();
  const Value laser = ownedPart("plasma_beam", 4);
  const Value cost = costOf(laser);
  std::size_t kinds = 0;
  cost.tablePtr()->forEach([&](const Value&, const Value&) { ++kinds; });
  // With a single material there would be nothing held beside the short one, and the popup's list
  // could not show that it leaves held materials out.
  ASSERT_GE(kinds, 2u);
  std::string shortType;
  double shortBy = 0;
  cost.tablePtr()->forEach([&](const Value& k, const Value& v) {
    if (shortType.empty()) {
      shortType = k.toString();
      // Never short by more than the cost itself: a cost of 5 stores 2 and lacks 3, while a cost
      // of 2 stores nothing and lacks 2.
      shortBy = std::min(3.0, v.asNumber());
      store(shortType, v.asNumber() - shortBy);
    } else {
      store(k.toString(), v.asNumber());
    }
  });
  credits(50);
  // Selected only after the deliveries, so the panel judges the part by the final stock.
  select(laser);
  EXPECT_EQ(state(), "item_information_upgrade_disabled");
  press("upgrade_click");
  auto popup = notEnough();
  ASSERT_TRUE(popup);
  EXPECT_EQ(missingMaterials(*popup), (std::vector<std::string>{shortType}));
  EXPECT_TRUE(designer().hasPendingRestore());
  const double price = popup->getCreditsToSpend();
  EXPECT_EQ(price, game().getEconomy()->getCreditsForMaterials(Value::record({{shortType, shortBy}})));
  popup->pressBuy();
  EXPECT_EQ(laser["level"], Value(5));
  EXPECT_EQ(player()->getCredits(), 50 - price);
  // Nothing is left over: the other materials were stored exactly, and the short one is completed
  // by the purchase.
  cost.tablePtr()->forEach([&](const Value& k, const Value&) { EXPECT_EQ(stock(k.toString()), 0) << k.toString(); });
  EXPECT_FALSE(designer().hasPendingRestore()) << "a successful upgrade drops the restore";
}

TEST_F(UpgradeTest, ThePartsCancelDropsTheRestoreAndTheAdviceIsQueuedOnce) {
  open();
  const Value laser = ownedPart("plasma_beam", 4);
  select(laser);
  press("upgrade_click");
  auto popup = notEnough();
  ASSERT_TRUE(popup);
  EXPECT_EQ(adviceCount(), 1u);
  // The permanent trigger records that the advice was given, which is what limits it to one time.
  EXPECT_TRUE(player()->getPermanentTrigger(ShipDesigner::PERMANENT_TRIGGER_FIRST_NOT_ENOUGH_POPUP).truthy());
  popup->pressCancel();
  EXPECT_FALSE(designer().hasPendingRestore());
  EXPECT_EQ(laser["level"], Value(4));
  // The hull's popup gives no second advice.
  designer()._clear();
  // Without scrap the level 10 hull cannot be paid for, so the press opens the hull's own popup.
  // The cancelled one is closed and notEnough() no longer returns it.
  scrap(0);
  press("upgrade_click");
  ASSERT_TRUE(notEnough());
  EXPECT_EQ(adviceCount(), 1u);
}

TEST_F(UpgradeTest, APartsPopupClosesItselfOnceTheMaterialsArriveAndKeepsTheRestore) {
  open();
  const Value laser = ownedPart("plasma_beam", 4);
  select(laser);
  press("upgrade_click");
  auto popup = notEnough();
  ASSERT_TRUE(popup);
  costOf(laser).tablePtr()->forEach([&](const Value& k, const Value& v) { store(k.toString(), v.asNumber()); });
  // The popup notices the delivery only as frames pass, so the test has to run some before it
  // looks.
  step(70);
  EXPECT_FALSE(popup->isOpen());
  EXPECT_EQ(laser["level"], Value(4)) << "nothing is bought by itself";
  // Closing by itself differs here from a cancel and from a successful upgrade, which both drop
  // the restore.
  EXPECT_TRUE(designer().hasPendingRestore());
}

TEST_F(UpgradeTest, TheSelectionLeftByAPartsPopupComesBackAtTheNextShow) {
  open();
  const Value laser = ownedPart("plasma_beam", 4);
  select(laser);
  press("upgrade_click");
  ASSERT_TRUE(notEnough());
  // Hidden and not cancelled: pressCancel() would drop the pending restore and nothing would come
  // back at the next show.
  notEnough()->hide();
  designer().hide();
  space->showShipDesigner(false, Value(1));
  step(2);
  EXPECT_EQ(designer().getSelectedItem(), laser);
  EXPECT_EQ(state(), "item_information_upgrade_disabled");
  designer().update(1);
  EXPECT_EQ(designer().getSelectedItem(), laser) << "a countdown at full health keeps the selection";
}

TEST_F(UpgradeTest, APartNotBelowTheHullsLevelIsLockedAndItsPressPaysNothing) {
  // Hull and laser are both level 4. A part must be below the hull to rise, so equal levels
  // already lock it.
  hull("adventurer_4", 4);
  open();
  const Value laser = ownedPart("plasma_beam", 4);
  const Value cost = costOf(laser);
  // All materials are held, so the level is the only thing that can stop the upgrade.
  cost.tablePtr()->forEach([&](const Value& k, const Value& v) { store(k.toString(), v.asNumber()); });
  select(laser);
  EXPECT_EQ(state(), "item_information_locked");
  press("upgrade_click");
  EXPECT_EQ(laser["level"], Value(4));
  cost.tablePtr()->forEach([&](const Value& k, const Value& v) { EXPECT_EQ(stock(k.toString()), v.asNumber()); });
  EXPECT_FALSE(notEnough());
}

// --- scrapping and repair ---------------------------------------------------------------------------

struct ScrapRow {
  const char* name;
  const char* quality;
  int level;
  double reward;
};

struct Scrapping : UpgradeTest, ::testing::WithParamInterface<ScrapRow> {};

const ScrapRow SCRAPS[] = {{"CommonLevel4", "common", 4, 8}, {"EliteLevel1", "elite", 1, 4}, {"RareLevel10", "rare", 10, 80}};

TEST_P(Scrapping, AConfirmedScrapPaysTheValueAndTakesThePart) {
  const ScrapRow& row = GetParam();
  // The qualified name is needed: the variable being declared already hides the fixture's part()
  // inside its own initializer.
  const Value part = DesignerTest::part("plasma_cannon", row.level, row.quality);
  // Added before the designer opens, so that the displayed list includes it and select() finds its
  // cell.
  owned().append(part);
  scrap(0);
  open();
  select(part);
  EXPECT_EQ(infoText("SCRAP_REWARD_FINISH_COST"), kelmora::Value(row.reward).toString());
  // One touch area and one text tag serve two purposes: scrapping with its reward for a selected
  // part, and finishing a repair with its cost for a damaged hull.
  press("scrap_finish_click");
  auto popup = topPopup();
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->getContent()->get(), "Are you sure you want to scrap this item?");
  popup->press("button_1");
  EXPECT_EQ(player()->getScraps(), row.reward);
  EXPECT_FALSE(cellOf(part));
  for (std::size_t i = 1; i <= owned().len(); ++i) EXPECT_NE(owned()[int(i)], part);
  EXPECT_TRUE(designer().getSelectedItem().isNil());
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "scrap_ship_part"), 1);
}

INSTANTIATE_TEST_SUITE_P(Designer, Scrapping, ::testing::ValuesIn(SCRAPS),
                         [](const ::testing::TestParamInfo<ScrapRow>& info) { return std::string(info.param.name); });

TEST_F(UpgradeTest, ScrappingAMountedPartEmptiesItsSlotAndCancelKeepsIt) {
  scrap(0);
  open();
  const Value mounted = shipItems()[1];
  auto element = designer().getSlot(1)->getChildren().front();
  // Down and up at the same point select the mounted part; a move between them, as in
  // dragFromSlot(), would pull it off.
  down(at(element));
  up(at(element));
  step(2);
  ASSERT_EQ(designer().getSelectedItem(), mounted);
  press("scrap_finish_click");
  topPopup()->pressCancel();
  EXPECT_EQ(shipItems()[1], mounted);
  EXPECT_EQ(player()->getScraps(), 0);
  // The cancel left the part selected, so the second press asks about the same part without a new
  // tap.
  press("scrap_finish_click");
  topPopup()->press("button_1");
  EXPECT_FALSE(shipItems()[1].isTable());
  EXPECT_TRUE(designer().getSlot(1)->getChildren().empty());
  EXPECT_EQ(player()->getScraps(), 10) << "a common level 5 part: 100 times 0.1";
}

struct RepairRow {
  const char* name;
  double health;
  // Whether the player's permanent repair trigger is set before opening, which changes how the
  // cost is worked out.
  bool trigger;
  double creditsHeld;
  double cost;
  bool repaired;
};

struct Repairs : UpgradeTest, ::testing::WithParamInterface<RepairRow> {};

// At health 0.4 the cost is 2 with the trigger and 3 without it. Without it 0.95 costs 3 as well,
// so that price does not follow the damage. That row also holds exactly 3 credits, which is
// enough.
const RepairRow REPAIRS[] = {
    {"TimedCost", 0.4, true, 5, 2, true},
    {"FlatCostBeforeTheTrigger", 0.4, false, 5, 3, true},
    {"FlatCostAtAlmostFull", 0.95, false, 3, 3, true},
    {"TooFewCredits", 0.4, true, 1, 2, false},
};

TEST_P(Repairs, FinishAtOnceForCreditsOrOfferTheShop) {
  const RepairRow& row = GetParam();
  hull("adventurer_10", 10, row.health);
  if (row.trigger) player()->setPermanentTrigger(Player::PERMANENT_TRIGGER_CAN_REPAIR_SHIP);
  credits(row.creditsHeld);
  open();
  EXPECT_EQ(state(), "ship_information_repair");
  EXPECT_EQ(infoText("SCRAP_REWARD_FINISH_COST"), kelmora::Value(row.cost).toString());
  press("scrap_finish_click");
  if (row.repaired) {
    EXPECT_EQ(player()->getShip()->getShipHealth(), 1);
    EXPECT_EQ(player()->getCredits(), row.creditsHeld - row.cost);
    EXPECT_EQ(events->count(E::SpedUpRepair), 1u);
    // The panel must leave the repair state on the press itself; no countdown update is run in
    // between.
    EXPECT_NE(state(), "ship_information_repair");
    return;
  }
  EXPECT_EQ(player()->getShip()->getShipHealth(), row.health);
  EXPECT_EQ(player()->getCredits(), row.creditsHeld);
  auto popup = notEnough();
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->getTitle()->get(), "Not enough Credits for repair");
  // In this popup the buy button leads to the shop and does not complete the repair, so health and
  // credits are checked before it.
  popup->pressBuy();
  EXPECT_FALSE(designer().isShowing()) << "the shop covers the designer";
}

INSTANTIATE_TEST_SUITE_P(Designer, Repairs, ::testing::ValuesIn(REPAIRS),
                         [](const ::testing::TestParamInfo<RepairRow>& info) { return std::string(info.param.name); });

TEST_F(UpgradeTest, EveryRepairsEndRefreshesThePanel) {
  open();
  // Two rounds, because a refresh that works for the first repair only would pass a single one.
  for (int repair = 0; repair < 2; ++repair) {
    select(ownedPart("plasma_beam", 4));
    player()->getShip()->setShipHealth(0.5, true);
    designer().update(1);
    EXPECT_FALSE(designer().getSelectedItem().isNil()) << "a selected part keeps the panel during a repair";
    // With the selection cleared the panel belongs to the hull again, and the next update shows
    // the repair state that the selected part had kept away.
    designer()._clear();
    designer().update(1);
    EXPECT_EQ(state(), "ship_information_repair") << "repair " << repair;
    select(ownedPart("plasma_beam", 4));
    // The end of a repair, unlike its course, does drop a selected part: the next update clears it
    // and shows the hull's upgrade state.
    player()->getShip()->setShipHealth(1, true);
    designer().update(1);
    EXPECT_TRUE(designer().getSelectedItem().isNil()) << "repair " << repair;
    EXPECT_EQ(state(), "ship_upgrade_titanium_grey") << "repair " << repair << " ended on its repair texts";
  }
}

// --- the panel and the tooltip -------------------------------------------------------------------------

struct PartPanelRow {
  const char* name;
  int hullLevel;
  int partLevel;
  const char* state;
  const char* message;
};

struct PartPanels : UpgradeTest, ::testing::WithParamInterface<PartPanelRow> {};

// The hull's level decides the message. Level 6 on a level 6 hull may be mounted but not raised;
// level 7 may not even be mounted. At 50 on 50 the levels are equal too, yet the maximum message
// wins.
const PartPanelRow PART_PANELS[] = {
    {"Upgradable", 7, 4, "item_information_upgrade_disabled", ""},
    {"SameLevel", 6, 6, "item_information_locked", "Your ship level is not high enough to upgrade this item!"},
    {"AboveTheHull", 6, 7, "item_information_locked", "Your ship level is not high enough to equip this item!"},
    {"Top", 50, 50, "item_information_locked", "Max level reached"},
};

TEST_P(PartPanels, ShowTheirStateAndMessage) {
  const PartPanelRow& row = GetParam();
  // The ship id stays adventurer_4 in all rows; only the level in the record varies.
  hull("adventurer_4", row.hullLevel);
  const Value part = DesignerTest::part("plasma_beam", row.partLevel, "rare");
  owned().append(part);
  campaignLevel(60);
  open();
  select(part);
  EXPECT_EQ(state(), row.state);
  EXPECT_EQ(infoText("LEVEL_ISNT_HIGH_ENOUGH_OR_SHIP_REPAIR"), row.message);
  EXPECT_EQ(infoText("LEVEL"), "Level " + std::to_string(row.partLevel));
  EXPECT_EQ(infoText("RARITY"), "Rare");
  EXPECT_EQ(info()->getCurrentAnimation(2), "rarity_rare");
  EXPECT_FALSE(infoText("STATISTIC_1").empty());
  EXPECT_FALSE(infoText("STATISTIC_1_VALUE").empty());
  EXPECT_EQ(infoText("STATISTIC_5"), "") << "a laser shows four statistics";
  const std::string gain = infoText("STATISTIC_1_VALUE_UPGRADE");
  // At the top level there is no gain to show, and the text is a single space, not an empty
  // string.
  if (row.partLevel == 50) {
    EXPECT_EQ(gain, " ");
  } else {
    EXPECT_NE(gain.find("+"), std::string::npos) << gain;
  }
}

INSTANTIATE_TEST_SUITE_P(Designer, PartPanels, ::testing::ValuesIn(PART_PANELS),
                         [](const ::testing::TestParamInfo<PartPanelRow>& info) { return std::string(info.param.name); });

TEST_F(UpgradeTest, CostsShowGreyWhenHeldAndRedWhenShortUntilAllAreHeld) {
  open();
  const Value laser = ownedPart("plasma_beam", 4);
  const Value cost = costOf(laser);
  std::vector<std::string> types;
  cost.tablePtr()->forEach([&](const Value& k, const Value&) { types.push_back(k.toString()); });
  ASSERT_GE(types.size(), 2u);
  // Starts at the second material, so the first is the only one short.
  for (std::size_t j = 1; j < types.size(); ++j) store(types[j], cost[types[j]].asNumber());
  select(laser);
  // The panel's tags count from 1 and the types from 0, so tag 1 belongs to types[0]. Red marks a
  // short material, grey a held one while another is short, and green appears once all are held.
  auto tag = [&](std::size_t j, const char* colour) {
    return infoText(("UPGRADE_COST_" + std::to_string(j) + colour).c_str());
  };
  EXPECT_EQ(tag(1, "_RED"), cost[types[0]].toString());
  EXPECT_EQ(tag(1, "_GREY"), "");
  EXPECT_EQ(tag(2, "_GREY"), cost[types[1]].toString());
  EXPECT_EQ(tag(2, "_GREEN"), "");
  store(types[0], cost[types[0]].asNumber());
  // A second tap on the same part makes the panel read the stock again after the delivery.
  select(laser);
  for (std::size_t j = 1; j <= types.size(); ++j) {
    EXPECT_EQ(tag(j, "_GREEN"), cost[types[j - 1]].toString());
    EXPECT_EQ(tag(j, "_RED"), "");
  }
  EXPECT_EQ(state(), "item_information");
}

struct HullPanelRow {
  const char* name;
  const char* shipId;
  int level;
  bool station;
  double health;
  double scrapHeld, titaniumHeld;
  const char* state;
  // Tag -> text.
  std::vector<std::pair<const char*, const char*>> texts;
};

struct HullPanels : UpgradeTest, ::testing::WithParamInterface<HullPanelRow> {};

// The pairs sit on the border: 100 scrap is enough and 99 is not, 200 titanium is enough and 199
// is not. At quarter health the missing 0.75 takes 6:15, or 375 seconds, which at an even pace is
// 500 seconds for a whole hull. A health of 0.437 shows 43%, cut and not rounded.
const HullPanelRow HULL_PANELS[] = {
    {"ScrapOnly", "adventurer_4", 4, false, 1, 100, 0, "ship_upgrade_scrap",
     {{"UPGRADE_COST_SHIP_SCRAP_GREEN", "100"}, {"UPGRADE_COST_SHIP_SCRAP_RED", ""}, {"LEVEL", "Level 4"},
      {"UPGRADE_SHIP_FOR_MORE_SLOTS", "Upgrade ship for more slots"}, {"UPGRADE_TEXT_SHIP_SCRAP_GREEN", "Scrap"}}},
    {"ScrapShort", "adventurer_4", 4, false, 1, 99, 0, "ship_upgrade_scrap_grey",
     {{"UPGRADE_COST_SHIP_SCRAP_GREEN", ""}, {"UPGRADE_COST_SHIP_SCRAP_RED", "100"}}},
    {"TitaniumShort", "adventurer_10", 10, false, 1, 500, 199, "ship_upgrade_titanium_grey",
     {{"UPGRADE_COST_SHIP_SCRAP_GREY", "500"}, {"UPGRADE_COST_SHIP_TITANIUM_RED", "200"},
      {"UPGRADE_COST_SHIP_TITANIUM_GREEN", ""}, {"UPGRADE_TEXT_SHIP_TITANIUM_RED", "Titanium"}}},
    {"TitaniumHeld", "adventurer_10", 10, false, 1, 500, 200, "ship_upgrade_titanium",
     {{"UPGRADE_COST_SHIP_TITANIUM_GREEN", "200"}, {"UPGRADE_COST_SHIP_TITANIUM_RED", ""}}},
    {"Station", "space_station_1", 1, true, 1, 40, 0, "ship_upgrade_scrap",
     {{"UPGRADE_COST_SHIP_SCRAP_GREEN", "40"}, {"UPGRADE_SHIP_FOR_MORE_SLOTS", "Upgrade spacestation for more slots"}}},
    {"QuarterHealth", "adventurer_10", 10, false, 0.25, 0, 0, "ship_information_repair",
     {{"HEALTH_PERCENTAGE", "25%"}, {"HEALTH", "Health:"},
      {"LEVEL_ISNT_HIGH_ENOUGH_OR_SHIP_REPAIR", "<c:bab9b9>Repair finishes in:</>\n<c:ffffff>00:06:15</>"}}},
    {"HealthRoundedDown", "adventurer_10", 10, false, 0.437, 0, 0, "ship_information_repair", {{"HEALTH_PERCENTAGE", "43%"}}},
};

TEST_P(HullPanels, ShowTheirStateAndTexts) {
  const HullPanelRow& row = GetParam();
  hull(row.shipId, row.level, row.health, row.station);
  scrap(row.scrapHeld);
  store("titanium", row.titaniumHeld);
  open(row.station);
  // Runs the countdown once before reading, so the repair rows are checked on refreshed texts and
  // the others show that an update leaves their state alone.
  designer().update(1);
  EXPECT_EQ(state(), row.state);
  for (const auto& [tag, expected] : row.texts) EXPECT_EQ(infoText(tag), expected) << tag;
  // A hull has no rarity, so that text must be empty.
  EXPECT_EQ(infoText("RARITY"), "");
  EXPECT_EQ(infoText("STATISTIC_1"), "Damage");
  EXPECT_EQ(infoText("STATISTIC_4"), "Mass");
}

INSTANTIATE_TEST_SUITE_P(Designer, HullPanels, ::testing::ValuesIn(HULL_PANELS),
                         [](const ::testing::TestParamInfo<HullPanelRow>& info) { return std::string(info.param.name); });

TEST_F(UpgradeTest, TheInfoButtonTogglesTheDescription) {
  open();
  press("info_click");
  EXPECT_EQ(state(), "item_description");
  EXPECT_EQ(infoText("ITEM_DESCRIPTION").empty(), false);
  // The description mode outlasts a change of selection: the new part's description appears at
  // once, and only the second press on the button returns to its values.
  select(ownedPart("plasma_cannon", 7));
  EXPECT_EQ(state(), "item_description");
  EXPECT_EQ(infoText("SHIP_NAME"), "Cannon");
  EXPECT_NE(infoText("ITEM_DESCRIPTION").find("projectile"), std::string::npos);
  press("info_click");
  EXPECT_EQ(state(), "item_information_upgrade_disabled") << "back to the part, its materials not held";
}

struct PreviewRow {
  const char* name;
  // A grid part held over empty slot 2, or the mounted part of slot 1 pulled off.
  bool fromGrid;
  // Expected colours of the damage and mass differences ("" for none).
  const char* damageColour;
  // Mass is coloured the other way round from damage: gaining it is red and losing it is green, so
  // each row expects opposite colours.
  const char* massColour;
};

struct TooltipPreviews : UpgradeTest, ::testing::WithParamInterface<PreviewRow> {};

const PreviewRow PREVIEWS[] = {
    {"StrongerWeaponOverAnEmptySlot", true, ShipInfoHelper::Colours::Green, ShipInfoHelper::Colours::Red},
    {"MountedWeaponPulledOff", false, ShipInfoHelper::Colours::Red, ShipInfoHelper::Colours::Green},
};

TEST_P(TooltipPreviews, ColourTheDifferenceOfTheHeldPart) {
  const PreviewRow& row = GetParam();
  open();
  const std::string damageBefore = text(tip(), "TOOLTIP_STATISTIC_1_VALUE");
  EXPECT_EQ(text(tip(), "TOOLTIP_STATISTIC_1"), "Damage");
  EXPECT_EQ(text(tip(), "TOOLTIP_STATISTIC_1_UPGRADED"), " ");
  if (row.fromGrid) {
    // This helper leaves the finger down, which matters because the preview is read while the part
    // is held.
    pullFromGrid(cellOf(ownedPart("plasma_cannon", 7)), at(designer().getSlot(2)));
  } else {
    auto element = designer().getSlot(1)->getChildren().front();
    auto from = at(element);
    down(from);
    // A short move first starts the drag, then a long one carries the part away from its slot; the
    // finger stays down here too.
    move({from.x + 15, from.y + 5});
    move({from.x + 200, from.y + 150});
  }
  step(2);
  const std::string damage = text(tip(), "TOOLTIP_STATISTIC_1_UPGRADED");
  const std::string mass = text(tip(), "TOOLTIP_STATISTIC_4_UPGRADED");
  // The colour is looked for as the text's markup tag, so the row does not depend on the size of
  // the difference.
  EXPECT_NE(damage.find(std::string("<c:") + row.damageColour + ">"), std::string::npos) << damage;
  EXPECT_NE(mass.find(std::string("<c:") + row.massColour + ">"), std::string::npos) << mass;
  EXPECT_EQ(text(tip(), "TOOLTIP_STATISTIC_1_VALUE"), damageBefore) << "the current value stays";
  EXPECT_EQ(tip()->getCurrentAnimation(1), "tooltip_visible");
  // Lifts the finger where no drop is accepted. The touch service is a single shared instance, so
  // a finger left down could reach into the next test.
  up(emptyHull());
  step(10);
}

INSTANTIATE_TEST_SUITE_P(Designer, TooltipPreviews, ::testing::ValuesIn(PREVIEWS),
                         [](const ::testing::TestParamInfo<PreviewRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvane::test
