// The main ship's popup over the main warehouse: its three tabs (every showing back on the
// stocks), the capacity line, the stock and collectable widgets, and the statistics rows.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fakes/Deliveries.h"
#include "game/colony/buildings/MainWarehouse.h"
#include "game/ui/hud/InfoPopupFixture.h"
#include "game/ui/hud/buildings/PopupShip.h"
#include "game/ui/popups/UserDataConflictPopup.h"

namespace korvane::test {
namespace {

using TABS = PopupShip::TABS;

// Holds no building of its own: each test builds a main warehouse and hands it to opened, so it
// can stock the warehouse before or after the popup opens.
struct PopupShipTest : InfoPopupFixture {
  std::shared_ptr<PopupShip> opened(const std::shared_ptr<colony::MainWarehouse>& warehouse) {
    auto popup = open<PopupShip>(warehouse);
    step(60);
    if (popup) popup->update(1);
    return popup;
  }
  // Looks a panel up by its id in the whole view. A panel that is not found counts as not showing.
  static bool showing(PopupShip& popup, const char* id) {
    auto panel = popup.getView()->find(Value(id)).first;
    return panel && panel->isShowing();
  }
  // Adds one for each entry that has a widget on show; entries without a widget are passed over.
  static int shownWidgets(const std::vector<InfoPopup::ItemEntry>& list) {
    int n = 0;
    for (const auto& e : list) n += e.item && e.item->isShowing();
    return n;
  }
};

TEST_F(PopupShipTest, TheTabsShowTheirPanelsAndEveryShowingStartsOnTheStocks) {
  auto warehouse = build<colony::MainWarehouse>("main_warehouse");
  fakes::deliverItems(*warehouse, "water", 20);
  auto popup = opened(warehouse);
  ASSERT_TRUE(popup);
  struct Case {
    const char* region;
    TABS tab;
    const char* skin;
    const char* heading;
    // The panels that show on this tab. Each of the others in the full list below has to be
    // hidden, so a panel left over from the last tab is caught.
    std::vector<const char*> panels;
  };
  // Stats comes twice in a row, since a tap on the tab already open has to leave it as it is.
  const Case cases[] = {
      {"stats", TABS::Stats, "stats", "", {"stats_list_left_container", "stats_list_right_container"}},
      {"stats", TABS::Stats, "stats", "", {"stats_list_left_container", "stats_list_right_container"}},
      {"items", TABS::Items, "items", "Your items", {"collectables_list_container"}},
      {"stocks", TABS::Stocks, "stocks", "Current stocks", {"list_scroller"}},
  };
  const std::vector<const char*> all = {"list_scroller", "collectables_list_container", "stats_list_left_container",
                                        "stats_list_right_container"};
  EXPECT_EQ(popup->getTab(), TABS::Stocks);
  EXPECT_TRUE(showing(*popup, "list_scroller"));
  EXPECT_FALSE(showing(*popup, "stats_list_left_container"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.region);
    tap(popup->getMainPanel(), c.region);
    step(40);
    EXPECT_EQ(popup->getTab(), c.tab);
    EXPECT_EQ(popup->getMainSkeleton()->getSkin(), c.skin);
    EXPECT_EQ(shown(*popup, "CURRENT_STOCKS"), c.heading);
    for (const char* id : all) {
      // The ids are compared as strings because comparing the bare pointers would compare
      // addresses.
      const bool wanted = std::find_if(c.panels.begin(), c.panels.end(), [&](const char* p) { return std::string(p) == id; }) != c.panels.end();
      EXPECT_EQ(showing(*popup, id), wanted) << id;
    }
  }
  // Back on the stocks the counts are fresh.
  EXPECT_EQ(shownWidgets(popup->getItems()), int(popup->getItems().size()));
  // Arrives while the stocks are open, then the tabs are switched away and back. No update is
  // called by hand, so the tab change and the frames stepped have to bring the count to 20 + 5 =
  // 25.
  fakes::deliverItems(*warehouse, "water", 5);
  tap(popup->getMainPanel(), "stats");
  tap(popup->getMainPanel(), "stocks");
  step(40);
  for (const auto& e : popup->getItems())
    if (e.itemType == "water") {
      EXPECT_EQ(countOf(e.item), "25");
    }

  // The popup is hidden while on the items, so finding the stocks on the next showing proves a
  // reset and not a remembered tab.
  tap(popup->getMainPanel(), "items");
  popup->hide();
  step(40);
  popup->show(root->getLayers().back());
  step(40);
  EXPECT_EQ(popup->getTab(), TABS::Stocks) << "a new showing starts on the stocks";
  EXPECT_TRUE(showing(*popup, "list_scroller"));
  EXPECT_FALSE(showing(*popup, "collectables_list_container"));
}

TEST_F(PopupShipTest, TheCapacityLineCountsStocksAndTheStatisticsReadTheColony) {
  auto warehouse = build<colony::MainWarehouse>("main_warehouse");
  auto popup = opened(warehouse);
  ASSERT_TRUE(popup);
  // The ship lands with its starting stock.
  const int present = warehouse->getNumExistingContent();
  // Takes the maximum from the warehouse, so the expected text follows the building's
  // configuration.
  auto line = [&](int n) { return "Capacity: " + std::to_string(n) + "/" + std::to_string(warehouse->getMaxItems()); };
  EXPECT_EQ(popup->getStorageCapacity(), line(present));
  EXPECT_EQ(shown(*popup, "BOTTOM_STORAGE_CAPACITY"), popup->getStorageCapacity());
  EXPECT_EQ(shown(*popup, "POPUP_SHIP_TITLE"), warehouse->getName());
  const char* names[] = {"Colony citizens", "Average happiness", "Colony age", "Residence buildings",
                         "Total energy production", "Total energy consumption", "Total oxygen production",
                         "Items produced", "Dead citizens", "Aliens killed", "Hives destroyed", "Shots fired",
                         "Game by", "Developed by"};
  // Statistics are numbered from 1 up to and including Count, hence the stat - 1 into the names.
  // The names have to stay in the order of the enum, with one for each row.
  for (int stat = 1; stat <= PopupShip::STATS::Count; ++stat) {
    SCOPED_TRACE(stat);
    auto row = popup->getStatRow(stat);
    ASSERT_TRUE(row);
    EXPECT_EQ(text(skeletonOf(row), "POPUP_SHIP_STAT"), names[stat - 1]);
    // The first eight rows, down to the items produced, belong to the left list and the rest to
    // the right.
    auto list = popup->getView()->find(Value(stat <= 8 ? "stats_list_left" : "stats_list_right")).first;
    EXPECT_EQ(row->getParent(), list);
  }
  // An average over no peeps has no value, so a text stands in for the number.
  EXPECT_EQ(popup->getStat(PopupShip::STATS::Happiness), "n/a") << "no peeps";
  EXPECT_EQ(popup->getStat(PopupShip::STATS::Age), "0 days");
  EXPECT_EQ(popup->getStat(PopupShip::STATS::GameBy), "Quorvo");
  EXPECT_EQ(popup->getStat(PopupShip::STATS::DevelopedBy), "Trevik");
  EXPECT_EQ(popup->getStat(PopupShip::STATS::EnergyConsumption), "0.0");

  // Seven more pieces raise the line by exactly seven over the starting stock counted above.
  fakes::deliverItems(*warehouse, "water", 7);
  popup->update(1);
  EXPECT_EQ(popup->getStorageCapacity(), line(present + 7)) << "collectables are not counted";
  // A day is 300 units of the time passed in: 18000000 / 300 = 60000, written with a thousands
  // separator.
  EXPECT_EQ(UserDataConflictPopup::getColonyAge(18000000), "60,000 days") << "the one colony age text";
}

}  // namespace
}  // namespace korvane::test
