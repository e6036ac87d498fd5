// The resource bar on the bundle's placeholder skeletons: its energy and oxygen warnings, the item
// graph from the bundle's catalogues, and the stock panel over a small colony: filtering, cells,
// the item card under a finger, the picker and the header's fill.
#include <gtest/gtest.h>

#include "fakes/Deliveries.h"
#include "fakes/FakeBuildings.h"
#include "game/core/EconomyData.h"
#include "game/core/config/ConfigFiles.h"
#include "game/workers/units/UnitTestSupport.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/ui/nui/panels/ListView.h"
#include "platform/core/Switches.h"
#include "platform/os/DeviceFacts.h"
#include "game/ui/ShellTestSupport.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/hud/MainBottomHud.h"
#include "game/ui/hud/ResourceController.h"
#include "game/ui/hud/ResourcePanel.h"
#include "support/Screenshot.h"

namespace korvane::test {
namespace {

// A logistics centre that reports a fill of its own.
class FilledCentre : public fakes::FakeLogisticsCenter {
 public:
  using FakeLogisticsCenter::FakeLogisticsCenter;
  // The first value is the capacity and the second the amount present, the reverse of the order in
  // the method's name. The header test relies on it: {100, 30} and {300, 70} come out as
  // "100/400", present before capacity.
  std::pair<int, int> getCurrentAndTotalStorage() const override { return {capacity, present}; }
  int capacity = 0, present = 0;
};

// The fixture puts the bundle's item and building catalogues into the global config, which the bar
// and the stock panel work from. Most tests use the HUD's own bar; those that need a fresh memory
// or a different switch setting construct their own ResourceController or ResourcePanel on the
// same layer.
struct ResourceBarTest : ShellTest {
  void SetUp() override {
    ShellTest::SetUp();
    // A skip in the base SetUp returns only from that function, so the derived one has to stop by
    // itself.
    if (IsSkipped()) return;
    kelmora::config().set("items", configfiles::registerTexts(bundleConfig("items")));
    kelmora::config().set("buildings", configfiles::registerTexts(bundleConfig("buildings")));
    // Called for its effect, with the result dropped, and after both catalogues are in the config
    // so that anything it sets up can find them.
    player();
  }
  EconomyData& economy() { return *game().getEconomy(); }
  std::shared_ptr<ResourceController> bar() { return root->getHudController()->getResourceController(); }
  void store(Warehouse& warehouse, const std::string& type, int n) { fakes::deliverItems(warehouse, type, n); }
  // Lists in a Value are counted from 1. Anything that is not a table gives an empty vector, so a
  // missing list and an empty one look alike here; tests that care about the difference check
  // isTable or isNil themselves.
  static std::vector<std::string> strings(const Value& list) {
    std::vector<std::string> out;
    for (std::size_t i = 1; list.isTable() && i <= list.len(); ++i) out.push_back(list[int(i)].asString());
    return out;
  }
};

TEST_F(ResourceBarTest, EnergyAndOxygenWarnOnTheirOwnTransitions) {
  // The device facts stand in for an iPhone until the end of the test, and the calls recorded by
  // the offered iOS bridge are what the vibration count is taken from.
  kelmora::platform::ScopedDeviceFacts phone(kelmora::platform::FakeDeviceFacts::asIPhone());
  auto app = offer("MobileAppBridge.ios");
  struct Case {
    const char* name;
    std::optional<double> from;  // none: the bar's first update
    double to;
    bool oxygen;
    const char* played;  // on track 1 for energy, 2 for oxygen; "" for nothing
  };
  // The two values follow different rules. Energy warns on arriving at exactly 0, from above or
  // below, so 3 to -2 stays silent while -2 to 0 warns. Oxygen warns whenever it falls to a value
  // of 0 or less, so -1 to -3 warns again and -3 to -1 does not. Both play their reset on coming
  // back above 0.
  const Case cases[] = {
      {"energy 3 -> 0 runs out", 3, 0, false, "energy_low"},
      {"energy 3 -> -2 skips 0: nothing", 3, -2, false, ""},
      {"energy -2 -> 0 becomes exactly 0", -2, 0, false, "energy_low"},
      {"energy 0 -> 4 comes back", 0, 4, false, "energy_reset"},
      {"energy 4 -> 2 is no warning", 4, 2, false, ""},
      {"energy at 0 on the first update", std::nullopt, 0, false, "energy_low"},
      {"oxygen 2 -> -1 runs out", 2, -1, true, "oxygen_low"},
      {"oxygen -1 -> -3 drops again", -1, -3, true, "oxygen_low"},
      {"oxygen -1 -> 2 comes back", -1, 2, true, "oxygen_reset"},
      {"oxygen -3 -> -1 rises but stays out", -3, -1, true, ""},
      {"oxygen 2 -> 1 is no warning", 2, 1, true, ""},
      {"oxygen at 0 on the first update", std::nullopt, 0, true, "oxygen_low"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The other value stays at the bar's start value, so it never warns.
    auto set = [&](double v) {
      if (c.oxygen) {
        economy().setOxygen(v);
        // Energy is changed by a difference and oxygen by an absolute value. Subtracting the
        // current energy turns the difference into a target: to get from 3 to -2 the delta is -5.
        economy().setEnergyDelta(1 - economy().getEnergy());
      } else {
        economy().setEnergyDelta(v - economy().getEnergy());
        economy().setOxygen(1);
      }
    };
    // The bar compares each value with the one it last saw, so every case gets its own bar; a
    // shared one would carry the previous case's figures into the next transition.
    auto fresh = std::make_shared<ResourceController>(root->getHudController()->getLayer());
    const int track = c.oxygen ? 2 : 1;
    if (c.from) {
      set(*c.from);
      fresh->show();
      // Showing the bar at the start value may already play a warning, as in the case that starts
      // from energy 0. The track is cleared so that the animation read later comes from the
      // transition alone.
      fresh->getSpine()->clearTrack(track);
    }
    // Cleared only after the first show, which may have vibrated for the start value.
    app->calls.clear();
    set(c.to);
    // With a start value the bar is already showing and an update brings the transition. Without
    // one, show is itself the bar's first look at the value.
    if (c.from) fresh->update(0); else fresh->show();
    EXPECT_EQ(fresh->getSpine()->getCurrentAnimation(track), c.played);
    EXPECT_EQ(app->calls.size(), (std::string(c.played).find("_low") != std::string::npos) ? 1u : 0u)
        << "a warning vibrates once";
    // Only the other warning's name is ruled out, not every animation, so the track may still hold
    // something unrelated.
    const std::string other = fresh->getSpine()->getCurrentAnimation(c.oxygen ? 1 : 2);
    EXPECT_EQ(other.find(c.oxygen ? "energy" : "oxygen"), std::string::npos) << "the other warning stays quiet";
    EXPECT_EQ(text(fresh->getSpine(), c.oxygen ? "RESOURCE_O2_COUNT" : "RESOURCE_ENERGY_COUNT"),
              Value(c.to).toString());
    fresh->hide();
  }
}

TEST_F(ResourceBarTest, TheBarWritesTheColonysFiguresAsPlainNumbers) {
  player()->addCredits(120);
  player()->addScraps(7);
  // The differences appear unchanged in the texts, 12 and -3, because the colony starts with no
  // population and no energy.
  economy().setPopulationDelta(12);
  economy().setEnergyDelta(-3);
  economy().setOxygen(5);
  bar()->show();
  auto s = bar()->getSpine();
  EXPECT_EQ(text(s, "RESOURCE_PEEP_COUNT"), "12");
  EXPECT_EQ(text(s, "RESOURCE_ENERGY_COUNT"), "-3");
  EXPECT_EQ(text(s, "RESOURCE_O2_COUNT"), "5");
  EXPECT_EQ(text(s, "RESOURCE_SCRAP_COUNT"), "7");
  EXPECT_EQ(text(s, "RESOURCE_CREDITS"), "120");
  player()->addCredits(5);
  // The bar is not touched directly here. If the general UI pass stopped updating it, the credits
  // would still read 120.
  game().updateUI();
  EXPECT_EQ(text(s, "RESOURCE_CREDITS"), "125") << "the UI pass runs the bar";
}

TEST_F(ResourceBarTest, TheCheatPanelExistsOnlyWithTheCheatSwitch) {
  const auto layer = root->getHudController()->getLayer();
  // The panel is made when the controller is constructed, so this one is built before the switch
  // is set and the second one after it. Setting the switch later would not give an existing bar a
  // cheat panel.
  auto plain = std::make_shared<ResourceController>(layer);
  EXPECT_FALSE(plain->getCheatPanel());
  plain->pressPeeps();
  EXPECT_TRUE(game().getPopupController()->getWindows().empty()) << "the population does nothing";

  kelmora::ScopedSwitch cheats("_CHEATS");
  auto cheating = std::make_shared<ResourceController>(layer);
  ASSERT_TRUE(cheating->getCheatPanel());
  cheating->pressPeeps();
  ASSERT_EQ(game().getPopupController()->getWindows().size(), 1u);
  EXPECT_EQ(game().getPopupController()->getWindows()[0], cheating->getCheatPanel());
}

TEST_F(ResourceBarTest, TheItemGraphIsRebuiltFromTheCataloguesAtEveryShow) {
  bar()->show();
  const Value water = bar()->getItemConnections("water");
  ASSERT_TRUE(water.isTable());
  EXPECT_EQ(strings(water["produced_from"]), (std::vector<std::string>{"acid"}));
  auto usedFor = strings(water["used_for"]);
  // Sorted because the order in which the recipes are found is not what is being checked.
  std::sort(usedFor.begin(), usedFor.end());
  EXPECT_EQ(usedFor, (std::vector<std::string>{"beer", "bread", "coffee", "juice", "pizza", "space_food"}));
  EXPECT_TRUE(strings(bar()->getItemConnections("wheat")["produced_from"]).empty()) << "a farm's product";
  // These items are outside the graph altogether and give nil, unlike wheat above, whose record is
  // read for its list of sources.
  for (const char* outside : {"sun", "scraps", "graphene"}) {
    EXPECT_TRUE(bar()->getItemConnections(outside).isNil()) << outside;
  }

  // A new recipe in the catalogue shows at the next show.
  Value buildings = kelmora::config()["buildings"];
  // The local Value refers to the same table as the config, so this entry lands in the catalogue
  // itself. Each buffer pairs an input record with an output record; here one water makes one
  // wine, which should link water to wine.
  buildings.set("still", Value::record({{"buffers", Value::list({Value::record(
                                                     {{"input", Value::record({{"water", 1}})},
                                                      {"output", Value::record({{"wine", 1}})}})})}}));
  auto before = strings(bar()->getItemConnections("wine")["produced_from"]);
  // The catalogue already holds the new recipe at this point, yet the graph does not: it is built
  // on show, not on lookup.
  EXPECT_EQ(std::count(before.begin(), before.end(), "water"), 0);
  bar()->hide();
  bar()->show();
  // The lists are compared in order, so the new source is expected behind the existing ones.
  before.push_back("water");
  EXPECT_EQ(strings(bar()->getItemConnections("wine")["produced_from"]), before);
}

TEST_F(ResourceBarTest, FilteringKeepsTheFilterWordsTheIgnoreListAndTheOptions) {
  // The lists are compared in order, and the expected ones keep the order of these entries. The
  // numbers are not the stock: the zero option goes by what the warehouse holds, so scraps is
  // dropped in spite of its 5 here.
  const Value candidates = Value::record({{"wheat", 3}, {"titanium", 2}, {"scraps", 5}, {"credits", 1},
                                          {"car", 1}, {"fusion_cell", 1}, {"sun", 1}, {"graphene", 1},
                                          {"space_food", 2}, {"battery", 0}, {"scanner", 1}});
  auto main = place<fakes::FakeMainWarehouse>("main_warehouse", {2, 2});
  store(*main, "wheat", 3);
  store(*main, "titanium", 2);
  store(*main, "space_food", 2);
  struct Case {
    const char* name;
    std::vector<std::string> off;
    Value ignore;
    bool hideZero, hideNotSellable;
    std::vector<std::string> listed;
  };
  // A panel starts with all four words on, and then only items that carry one of them are listed.
  // Turning all four off lifts the filter entirely, which lets scraps, credits, car, fusion_cell
  // and sun in. That is why the ignore list and the two options are tried with everything off:
  // what is missing can then only be their doing.
  const Case cases[] = {
      {"all four on: items without a filter word stay out",
       {}, Value(), false, false, {"wheat", "titanium", "graphene", "space_food", "battery", "scanner"}},
      {"all four off: everything",
       {"collectibles", "electricity", "food", "mining"}, Value(), false, false,
       {"wheat", "titanium", "scraps", "credits", "car", "fusion_cell", "sun", "graphene", "space_food", "battery", "scanner"}},
      {"the bar's ignore list never shows the global items",
       {"collectibles", "electricity", "food", "mining"}, ResourceController::IGNORE_LIST(), false, false,
       {"wheat", "titanium", "scraps", "credits", "car", "fusion_cell", "graphene", "space_food", "battery", "scanner"}},
      {"food alone", {"collectibles", "electricity", "mining"}, Value(), false, false, {"wheat", "space_food"}},
      {"the zero option drops what the stock lacks",
       {"collectibles", "electricity", "food", "mining"}, Value(), true, false, {"wheat", "titanium", "space_food"}},
      {"the not-sellable option drops space food, cars, collectables and specials",
       {"collectibles", "electricity", "food", "mining"}, Value(), false, true, {"wheat", "titanium", "fusion_cell", "battery"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The toggles flip a state kept in the panel, so each case needs a new one; with a shared
    // panel a word switched off in one case would be switched on again in the next.
    auto panel = std::make_shared<ResourcePanel>(nullptr);
    for (const auto& word : c.off) panel->toggleFilter(word);
    panel->hideZeroItems(c.hideZero);
    panel->hideNotSellableItems(c.hideNotSellable);
    // The ignore list is given when the panel is shown; filtering alone takes it from there.
    panel->showResourcePanel(root->getHudController()->getLayer(), {}, c.ignore);
    panel->filter(candidates);
    EXPECT_EQ(panel->getList(), c.listed);
    panel->hidePanelView();
  }
}

TEST_F(ResourceBarTest, TheStockPanelShowsTheColonysItemsAndAnItemCardUnderTheFinger) {
  auto main = place<fakes::FakeMainWarehouse>("main_warehouse", {2, 2});
  store(*main, "wheat", 3);
  store(*main, "titanium", 2);
  auto b = bar();
  b->show();
  const auto& menu = root->getHudController()->getMainBottomHud()->getBuildMenuController();
  // The shop is rolled out first so that opening the stock panel has something to close.
  menu->rolloutAppear();
  ASSERT_TRUE(menu->isRolledOut());
  b->pressDropDown();
  ASSERT_TRUE(b->getPanelView());
  EXPECT_FALSE(menu->isRolledOut()) << "opening closes the shop's rollout";
  auto panel = b->getPanelView();
  // The grid needs some frames before its cells exist and can be fetched.
  step(3);
  EXPECT_EQ(panel->getList(), (std::vector<std::string>{"wheat", "titanium"}));
  auto grid = std::dynamic_pointer_cast<kelmora::nui::ListView>(panel->getGrid());
  ASSERT_TRUE(grid);
  // Children are counted from 1, so cell 1 is wheat and cell 2 is titanium, as in the list above.
  auto cell = grid->getChild(1);
  ASSERT_TRUE(cell) << "the first cell is on screen";
  EXPECT_EQ(cell->getId().asString(""), "wheat");
  EXPECT_EQ(text(skeletonOf(cell), "NUMBER"), "3");

  // The counts follow every recount.
  store(*main, "wheat", 2);
  // The same cell goes from 3 to 5 without being fetched again: the recount updates the cells in
  // place.
  economy().recalculateItems();
  EXPECT_EQ(text(skeletonOf(cell), "NUMBER"), "5");

  // A finger on the cell shows the card with the item's graph; lifting it closes the card.
  auto touch = touchOf(kelmora::Touch::TYPE::Down, 900, 300);
  panel->onDown(touch, "wheat", cell);
  auto card = panel->getIdentityCard();
  ASSERT_TRUE(card);
  EXPECT_EQ(card->getId().asString(""), "identity_card");
  EXPECT_EQ(text(skeletonOf(card), "NAME"), "Wheat");
  EXPECT_EQ(text(skeletonOf(card), "USED_FOR"), "Used for");
  EXPECT_EQ(text(skeletonOf(card), "MOOD_TXT_OR_IN_STOCK_NUMBER"), "5");
  // The first card is kept in a local pointer, so it can still be asked whether it was destroyed
  // once the panel has let go of it. A cancelled touch must close the card just as a lifted finger
  // does.
  panel->onDown(touch, "titanium", grid->getChild(2));
  EXPECT_TRUE(card->isDestroyedPanel()) << "a second press replaces the card";
  panel->onCancel(touch, "titanium", grid->getChild(2));
  EXPECT_FALSE(panel->getIdentityCard());

  // The bar hides with the stock panel inside and brings it back still open.
  b->hide();
  EXPECT_FALSE(panel->getView()->isShowing());
  b->show();
  EXPECT_TRUE(panel->getView()->isShowing());
  EXPECT_EQ(b->getPanelView(), panel);

  b->pressDropDown();
  EXPECT_FALSE(b->getPanelView());
  EXPECT_FALSE(panel->getView()) << "the second tap takes the panel down";
}

TEST_F(ResourceBarTest, AFingerOnTheDropDownOpensAndClosesTheStockPanel) {
  auto b = bar();
  b->show();
  step(2);
  auto region = b->getView()->find(Value("resource")).first;
  // The stock panel test calls pressDropDown itself; here the press has to find its own way from a
  // touch on the region to that action.
  tap(region, "drop_down");
  ASSERT_TRUE(b->getPanelView()) << "through the UI root and the HUD";
  step(2);
  tap(region, "drop_down");
  EXPECT_FALSE(b->getPanelView());
}

TEST_F(ResourceBarTest, APickerHandsTheLiftedItemToItsCallbackAndShowsNoCard) {
  auto main = place<fakes::FakeMainWarehouse>("main_warehouse", {2, 2});
  store(*main, "titanium", 2);
  auto holder = kelmora::nui::NUI::create(Value::record({{"size", kelmora::nui::NUI::ScreenSize()}}));
  holder->show(root->getHudController()->getLayer());
  // Declared before the panel because the callback holds a reference to it; the vector has to
  // outlive the panel.
  std::vector<std::string> picked;
  auto panel = std::make_shared<ResourcePanel>(holder);
  // The callback is what turns the panel into a picker. The same press that opens a card in the
  // stock panel opens none here, and the item is handed over on lifting the finger, not on the
  // press.
  panel->showResourcePanel(root->getHudController()->getLayer(),
                           [&picked](const std::string& item, const kelmora::nui::PanelPtr&) { picked.push_back(item); });
  step(3);
  auto grid = std::dynamic_pointer_cast<kelmora::nui::ListView>(panel->getGrid());
  ASSERT_TRUE(grid);
  auto cell = grid->getChild(1);
  ASSERT_TRUE(cell);
  auto touch = touchOf(kelmora::Touch::TYPE::Down);
  panel->onDown(touch, "titanium", cell);
  EXPECT_FALSE(panel->getIdentityCard());
  panel->onUp(touch, "titanium", cell);
  EXPECT_EQ(picked, (std::vector<std::string>{"titanium"}));
  panel->hidePanelView();
  // The panel lives inside the holder it was given, so hiding it must also take its view out of
  // there.
  EXPECT_TRUE(holder->getChildren().empty());
}

TEST_F(ResourceBarTest, TheHeaderShowsTheFillOfEveryLogisticsCentre) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> centres;  // capacity, present
    const char* text;
    double fill;
  };
  // Amounts and capacities are summed separately before dividing: 30 + 70 over 100 + 300 gives
  // 0.25. The text keeps the real figures even when the bar is capped, so 15 over 10 reads "15/10"
  // with a fill of 1. With no centres the fill is 0, not the result of 0 divided by 0.
  const Case cases[] = {
      {"no logistics at all", {}, "0/0", 0},
      {"two centres add up", {{100, 30}, {300, 70}}, "100/400", 0.25},
      {"an overfull store is held at full", {{10, 15}}, "15/10", 1},
  };
  // Kept across the cases so that every centre gets a spot of its own.
  double x = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::shared_ptr<FilledCentre>> centres;
    for (auto [capacity, present] : c.centres) {
      auto centre = place<FilledCentre>("logistics_center", {x, 6});
      x += 2;
      centre->capacity = capacity;
      centre->present = present;
      centres.push_back(centre);
    }
    // Created after the centres have their figures, because the header is read right after the
    // panel is shown, with no update between.
    auto panel = std::make_shared<ResourcePanel>(nullptr);
    panel->showResourcePanel(root->getHudController()->getLayer());
    EXPECT_EQ(text(panel->getHeader(), "RESOURCES_COUNT"), c.text);
    const auto* track = panel->getHeader()->track(2);
    ASSERT_TRUE(track);
    // The fill is drawn by holding the animation on track 2 at a fixed time, and that time is the
    // share itself.
    ASSERT_TRUE(track->forcedTime);
    EXPECT_DOUBLE_EQ(*track->forcedTime, c.fill);
    panel->hidePanelView();
    // The header sums every centre in the colony, so those left standing would be counted in the
    // next case.
    for (auto& centre : centres) game().removeMapObject(centre);
  }
}

// A person looks at build/screenshots/hud/stock_panel_card.png: the stock panel open over the
// HUD with the colony's items, and the card of the item under the finger.
TEST_F(ResourceBarTest, AFingerOnAStockCellShowsTheItemsCard) {
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("hud", W, H));
  auto main = place<fakes::FakeMainWarehouse>("main_warehouse", {2, 2});
  const char* stocked[] = {"wheat", "water", "titanium", "silicon", "battery", "bread", "glass", "copper"};
  int n = 3;
  // The amounts rise from 3 for wheat to 10 for copper, so every picture cell has a number of its
  // own and a swapped one can be told apart.
  for (const char* item : stocked) store(*main, item, n++);
  auto b = bar();
  b->show();
  b->pressDropDown();
  step(30);
  auto panel = b->getPanelView();
  ASSERT_TRUE(panel);
  auto grid = std::dynamic_pointer_cast<kelmora::nui::ListView>(panel->getGrid());
  ASSERT_TRUE(grid);
  auto cell = grid->getChild(2);
  ASSERT_TRUE(cell);
  auto icon = skeletonOf(cell)->getInternalAttachment("resource_icon", std::nullopt, true);
  ASSERT_TRUE(icon);
  const auto at = icon->worldLocation();
  // The icon's place is in world units with the origin in the middle of the screen and y upwards,
  // while touches count from the top left with y downwards. World (0, 0) becomes (W / 2, H / 2).
  // The lifting touch below repeats the id 9 so that it ends this same touch.
  kelmora::TouchInputService::instance().onTouch(kelmora::Touch::TYPE::Down, Value(9), {at.x + W / 2.0, H / 2.0 - at.y});
  step(30);
  ASSERT_TRUE(panel->getIdentityCard()) << "the finger rests on the cell";
  EXPECT_EQ(text(skeletonOf(panel->getIdentityCard()), "NAME"), "Water");
  // Drawn while the finger is still down, since lifting it removes the card that the picture is
  // meant to show.
  kelmora::test::drawOnce(root->getLayers());
  EXPECT_TRUE(kelmora::test::keepScreenshot("hud", "stock_panel_card.png"));
  kelmora::TouchInputService::instance().onTouch(kelmora::Touch::TYPE::Up, Value(9), {at.x + W / 2.0, H / 2.0 - at.y});
  EXPECT_FALSE(panel->getIdentityCard()) << "lifting the finger closes the card";
}

}  // namespace
}  // namespace korvane::test
