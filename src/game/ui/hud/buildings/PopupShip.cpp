/*
 * Runs the popup of the main warehouse, which has three tabs: stocked goods, collectables and
 * colony statistics. _createLayout builds the containers of all tabs at once, and _setupData fills
 * them with item icons and statistic rows, so changing tabs only shows and hides what exists.
 * _setTab is the centre of this: it changes the frame's skin, swaps the containers, and then shows
 * the icons or rows of the chosen tab. _recalculateData writes the statistics into their rows,
 * taking them from the economy, the ground battle totals and the objects and units of the game
 * world. Goods and collectables are refreshed from the warehouse's slots.
 */
#include "game/ui/hud/buildings/PopupShip.h"

#include <cmath>
#include <cstdio>

#include "game/colony/buildings/MainWarehouse.h"
#include "game/colony/buildings/Oxygenplant.h"
#include "game/colony/buildings/Residence.h"
#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/core/GroundBattleRequests.h"
#include "game/ui/hud/UIHelper.h"
#include "game/ui/popups/UserDataConflictPopup.h"
#include "game/workers/peeps/Peep.h"
#include "kelmora/foundation/tools/FormatHelpers.h"
#include "kelmora/foundation/touches/Touch.h"
#include "kelmora/foundation/tools/ToolHelpers.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/panels/List.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;
using kelmora::nui::PanelPtr;

namespace {

constexpr std::array<double, 2> THUMBNAIL{-600, 330};

// Accepts a null panel and then returns null, so callers can pass a lookup result straight in and
// test only the skeleton.
std::shared_ptr<kelmora::spine::SpineObject> skeleton(const PanelPtr& panel) {
  return panel ? kelmora::nui::extendedSkeleton(panel->getSpine()) : nullptr;
}

// Fixed to one decimal, so 12.34 gives "12.3" and 12 gives "12.0".
std::string oneDecimal(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.1f", value);
  return buffer;
}

std::string plainNumber(double value) {
  // Whole numbers are printed without a decimal point, so 12.0 gives "12". The limit of 1e15 keeps
  // the cast within the range of long long; larger values, fractions and NaN fall through to %g,
  // which keeps six significant digits.
  if (value == std::floor(value) && std::abs(value) < 1e15) return std::to_string(static_cast<long long>(value));
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

}  // namespace

const char* PopupShip::TAB_SKIN(TABS tab) {
  switch (tab) {
    case TABS::Stocks: return "stocks";
    case TABS::Items: return "items";
    case TABS::Stats: return "stats";
    default: return "";
  }
}

// Lists the containers that belong to a tab, not the lists inside them. TABS::None has no
// containers, so _setPanelsShown does nothing for it.
std::vector<std::string> PopupShip::TAB_ELEMENT_IDS(TABS tab) {
  switch (tab) {
    case TABS::Stocks: return {"list_scroller"};
    case TABS::Items: return {"collectables_list_container"};
    case TABS::Stats: return {"stats_list_left_container", "stats_list_right_container"};
    default: return {};
  }
}

const char* PopupShip::STAT_NAME(int stat) {
  // The order must follow the numbering of STATS, because the statistic's number is used as the
  // index. Numbers start at 1, so the first entry only fills place 0.
  static const char* const names[] = {"",
                                      "Colony citizens",
                                      "Average happiness",
                                      "Colony age",
                                      "Residence buildings",
                                      "Total energy production",
                                      "Total energy consumption",
                                      "Total oxygen production",
                                      "Items produced",
                                      "Dead citizens",
                                      "Aliens killed",
                                      "Hives destroyed",
                                      "Shots fired",
                                      "Game by",
                                      "Developed by"};
  // The range check keeps the index inside the table as long as STATS::Count is not above 14, the
  // last filled place. A new statistic therefore needs a name here as well as a case in statValue.
  return stat >= 1 && stat <= STATS::Count ? names[stat] : "";
}

PanelPtr PopupShip::_createLayout() {
  // The four slots with text here have their wording from the start, though _setTab rewrites
  // CURRENT_STOCKS for each tab. The other three are written by _updateData.
  Value tags = Value::record({{"POPUP_SHIP_TITLE", tag()},
                              {"BOTTOM_TIP_RIGHT", tag()},
                              {"BOTTOM_STORAGE_CAPACITY", tag()},
                              {"CURRENT_STOCKS", tag(format("POPUP_INFO_STORAGE_CURRENT_STOCKS", "Current stocks"))},
                              {"TAB_STOCKS", tag(format("POPUP_INFO_SHIP_TAB_STOCKS", "Stocks"))},
                              {"TAB_ITEMS", tag(format("POPUP_INFO_SHIP_TAB_ITEMS", "Items"))},
                              {"TAB_STATS", tag(format("POPUP_INFO_SHIP_TAB_STATS", "Stats"))}});
  Value main = Value::record(
      {{"id", "main_popup"},
       {"size", NUI::ScreenSize()},
       {"spine", Value::record({{"file", SKELETON},
                                {"skin", "stocks"},
                                {"flags", int(kelmora::spine::SpineObject::DefaultShowHide)},
                                {"animations", Value::record({{"show", "appear"}, {"hide", "disappear"}})},
                                {"tags", tags},
                                {"touch", Value::record({{"cancel", region("cancel")},
                                                         {"stocks", region("stocks", {"stocks"})},
                                                         {"items", region("items", {"items"})},
                                                         {"stats", region("stats", {"stats"})}})}})}});
  // The number of columns is fixed and the rows are unlimited, so the grid grows downwards with
  // the number of items.
  auto grid = [](const char* id) {
    return Value::record({{"id", id},
                          {"type", "Grid"},
                          {"columns", COLUMNS},
                          {"rows", kelmora::nui::Grid::InfiniteRows},
                          {"flow", NUI::Flow::DownRight},
                          {"priority", 10},
                          {"align", NUI::Align::TopLeft}});
  };
  // Only the stock grid sits in a scroller. Clipping cuts off the rows that reach beyond its 1440
  // by 430 window.
  Value scroller = Value::record({{"id", "list_scroller"},
                                  {"type", "Scroll"},
                                  {"size", Value::list({1440, 430})},
                                  {"pos", Value::list({0, 0})},
                                  {"priority", 2},
                                  {"direction", NUI::Direction::Vertical},
                                  {"clipping", true},
                                  {"children", Value::list({grid("items_list")})}});
  Value collectables = Value::record({{"id", "collectables_list_container"},
                                      {"size", Value::list({1440, 430})},
                                      {"pos", Value::list({0, 0})},
                                      {"priority", 2},
                                      {"children", Value::list({grid("collectables_list")})}});
  // Each statistics list is wrapped in a container: the container is what a tab change shows or
  // hides, and the list within arranges the rows. The two containers stand 720 apart and are 680
  // wide, which leaves a gap of 40.
  auto statList = [](const char* container, const char* id, double x) {
    Value list = Value::record({{"id", id},
                                {"type", "List"},
                                {"size", Value::list({680, 480})},
                                {"direction", NUI::Direction::Vertical},
                                {"flow", NUI::Flow::Down},
                                {"align", NUI::Align::Top},
                                {"priority", 10}});
    return Value::record({{"id", container},
                          {"size", Value::list({680, 480})},
                          {"pos", Value::list({x, -20})},
                          {"priority", 2},
                          {"children", Value::list({list})}});
  };
  return NUI::create(Value::record(
      {{"scaler", NUI::Scaler::Popups},
       {"size", NUI::ScreenSize()},
       {"children", Value::list({main, scroller, collectables,
                                 statList("stats_list_left_container", "stats_list_left", -360),
                                 statList("stats_list_right_container", "stats_list_right", 360),
                                 UIHelper::underlayer()})}}));
}

// Chooses which skeleton animations play for "show" and "hide". With warehouse true, both are
// redirected to the warehouse variants where the skeleton has them; with false, only "hide" is set
// back to the plain one and "show" is left as it was.
void PopupShip::_mapWidgetAnimations(const PanelPtr& panel, bool warehouse) {
  auto s = skeleton(panel);
  if (!s) return;
  // Skeletons without the warehouse's own swell keep their plain ones.
  if (warehouse && s->hasAnimation("appear_warehouse")) s->mapAnimation("show", Value("appear_warehouse"));
  if (warehouse && s->hasAnimation("disappear_warehouse")) s->mapAnimation("hide", Value("disappear_warehouse"));
  if (!warehouse) s->mapAnimation("hide", Value("disappear"));
}

void PopupShip::_setupData() {
  // Runs before the building is checked, so the capacity line has a text even without a warehouse.
  // No statistic rows exist yet, so their part of the work waits for the second call at the end.
  _recalculateData();
  std::weak_ptr<PopupShip> weak = std::static_pointer_cast<PopupShip>(kelmora::sharedFrom(static_cast<InfoPopup*>(this)));
  if (auto s = _view->find(Value("main_popup")).first ? _view->find(Value("main_popup")).first->getSpine() : nullptr) {
    for (auto [region, tab] : {std::pair{"stocks", TABS::Stocks}, {"items", TABS::Items}, {"stats", TABS::Stats}}) {
      // The init capture copies the tab into the handler, since a structured binding cannot be
      // captured by name before C++20. The popup is held weakly because the handler lives in a
      // panel the popup itself owns.
      s->onTouch(region, Value(), Value(), [weak, tab = tab](const kelmora::TouchPtr&) {
        if (auto self = weak.lock()) self->_setTab(tab);
        return Value(true);
      });
    }
  }
  // The tab buttons are already connected at this point, but without a warehouse no icons or rows
  // are created.
  auto warehouse = buildingAs<colony::MainWarehouse>();
  if (!warehouse) return;
  auto items = _view->find(Value("items_list")).first;
  for (const auto& [type, slot] : warehouse->getSlots()) {
    // A type can be listed without a slot and then starts at 0.
    auto item = _createProgressResourceItem(type, slot ? slot->getNumExistingContent() : 0, ITEM_SCALE);
    _mapWidgetAnimations(item, true);
    if (items) items->add(item);
    // Every good shares the same maximum, the warehouse's limit per type.
    _items.push_back({item, double(warehouse->getMaxItemsPerType()), type});
  }
  auto collectables = _view->find(Value("collectables_list")).first;
  for (const auto& [type, slot] : warehouse->getCollectablesSlots()) {
    // Collectables are plain icons without a progress bar, so their entries carry 0 as the maximum
    // and are refreshed with _updateItems instead of _updateProgressItems.
    auto item = _createResourceItem(type, slot ? slot->getNumExistingContent() : 0, false, ITEM_SCALE);
    _mapWidgetAnimations(item, true);
    if (collectables) collectables->add(item);
    _collectables.push_back({item, 0, type});
  }
  // Has to be a table before the loop, because the rows are registered in it under the statistic's
  // number written as text, and getStatRow reads them back by that key.
  _stats = Value::table();
  auto left = _view->find(Value("stats_list_left")).first;
  auto right = _view->find(Value("stats_list_right")).first;
  for (int stat = 1; stat <= STATS::Count; ++stat) {
    // Numbers 1 to 8 go to the left list and the rest to the right one, so "Items produced" ends
    // the left column and "Dead citizens" opens the right.
    auto row = UIHelper::instance().addStat(std::to_string(stat), Value(STAT_NAME(stat)), stat <= 8 ? left : right,
                                            _stats);
    _mapWidgetAnimations(row, true);
  }
  // The rows exist only now, so this second pass is what puts the first values into them.
  _recalculateData();
}

// Takes the place of direct calls to IconUtil for this popup's goods, so that each icon is also
// wired for touch.
PanelPtr PopupShip::_createProgressResourceItem(const std::string& itemType, std::optional<double> amount, double scale,
                                                std::optional<double> max, const std::string& skin, double width,
                                                double height) {
  auto item = IconUtil::createProgressResourceItem(itemType, amount, scale, max, skin, width, height);
  // Dragging the stock list scrolls it rather than opening a card.
  _wireItem(item, itemType, true);
  return item;
}

// Returns null for a number that has no row, including before _setupData has filled the table,
// which lets _recalculateData run early.
PanelPtr PopupShip::getStatRow(int stat) const {
  auto row = _stats[std::to_string(stat)];
  return row.isObject() ? std::dynamic_pointer_cast<kelmora::nui::Panel>(row.asObject()) : nullptr;
}

// Reads back the text the row is displaying instead of computing it, so it can differ from
// statValue until the next _recalculateData.
std::string PopupShip::getStat(int stat) const {
  auto s = skeleton(getStatRow(stat));
  auto box = s ? s->getTextbox("POPUP_SHIP_STAT_VALUE_NUMBER") : nullptr;
  return box ? box->getString().toString() : "";
}

std::vector<PanelPtr> PopupShip::_statRows() const {
  std::vector<PanelPtr> rows;
  for (int stat = 1; stat <= STATS::Count; ++stat)
    if (auto row = getStatRow(stat)) rows.push_back(row);
  return rows;
}

// Takes the mean over every Peep among the world's units: happiness of 40 and 60 gives 50, which
// is then turned into a mood text. With no such unit the "n/a" text is returned, which also avoids
// dividing by zero.
std::string PopupShip::_getAverageHappiness() {
  if (!GameWorld::exists()) return format("POPUP_SHIP_INFO_NO_RESIDENTS", "n/a");
  double sum = 0;
  int count = 0;
  for (const auto& unit : GameWorld::instance().getUnits()) {
    if (auto* peep = dynamic_cast<Peep*>(unit.get())) {
      sum += peep->getHappiness();
      ++count;
    }
  }
  if (count == 0) return format("POPUP_SHIP_INFO_NO_RESIDENTS", "n/a");
  return Peep::getMoodStringFromHappiness(sum / count);
}

int PopupShip::_getResidenceBuildings() {
  if (!GameWorld::exists()) return 0;
  int count = 0;
  // Counts by dynamic type, so classes derived from Residence are included.
  for (const auto& object : GameWorld::instance().getMapObjects())
    if (dynamic_cast<colony::Residence*>(object.get())) ++count;
  return count;
}

double PopupShip::_getOxygenProduction() {
  if (!GameWorld::exists()) return 0;
  double sum = 0;
  for (const auto& object : GameWorld::instance().getMapObjects())
    if (auto* plant = dynamic_cast<colony::Oxygenplant*>(object.get())) sum += plant->getOxygen().value_or(0);
  return sum;
}

// Computes the text afresh on each call. When the world, the economy or the battle object is
// missing, the figures taken from it fall back to zero, so a row still gets a text.
std::string PopupShip::statValue(int stat) const {
  auto* economy = GameWorld::exists() ? GameWorld::instance().getEconomy() : nullptr;
  auto* battle = GameWorld::exists() ? GameWorld::instance().getGroundBattle() : nullptr;
  const GroundBattleRequests::Totals totals = battle ? battle->getBattleTotals() : GroundBattleRequests::Totals{};
  switch (stat) {
    case STATS::Population: return plainNumber(economy ? economy->getPopulation() : 0);
    case STATS::Happiness: return _getAverageHappiness();
    case STATS::Age:
      return UserDataConflictPopup::getColonyAge(GameWorld::exists() ? GameWorld::instance().getColonyAge() : 0);
    case STATS::ResidenceBuildings: return std::to_string(_getResidenceBuildings());
    case STATS::EnergyProduction: return oneDecimal(economy ? economy->getProducedEnergy() : 0);
    // The sign is dropped for display, so a consumption of -12.34 is shown as "12.3".
    case STATS::EnergyConsumption: return oneDecimal(std::abs(economy ? economy->getConsumedEnergy() : 0));
    case STATS::OxygenProduction: return plainNumber(_getOxygenProduction());
    case STATS::ItemsProduced: return kelmora::_::commaValue(economy ? economy->getNumProducedItems() : 0);
    case STATS::DeadCitizens: return kelmora::_::commaValue(totals.peepsLost);
    case STATS::AliensKilled: return kelmora::_::commaValue(totals.aliensKilled);
    case STATS::HivesDestroyed: return kelmora::_::commaValue(totals.hivesDestroyed);
    case STATS::ShotsFired: return kelmora::_::commaValue(totals.shotsFired);
    case STATS::GameBy: return "Quorvo";
    case STATS::DevelopedBy: return "Trevik";
    default: return "";
  }
}

void PopupShip::_recalculateData() {
  auto warehouse = buildingAs<colony::MainWarehouse>();
  const int present = warehouse ? warehouse->getNumExistingContent() : 0;
  const int total = warehouse ? warehouse->getMaxItems() : 0;
  // Without a warehouse both figures are 0.
  _storageCapacity = format("POPUP_INFO_STORAGE_CAPACITY", "Capacity: ${current}/${total}",
                            Value::record({{"current", IconUtil::countText(present)},
                                           {"total", IconUtil::countText(total)}}));
  // Fills every existing row whichever tab is open, so the statistics are already current when
  // their tab is chosen.
  for (int stat = 1; stat <= STATS::Count; ++stat)
    if (auto s = skeleton(getStatRow(stat))) s->setString("POPUP_SHIP_STAT_VALUE_NUMBER", Value(statValue(stat)));
}

// Showing requires the popup's own view to be on screen, because the panel is put on that view's
// layer; hiding has no such condition. Panels already in the wanted state are left alone, and ids
// that are not found are skipped.
void PopupShip::_setPanelsShown(TABS tab, bool shown) {
  for (const auto& id : TAB_ELEMENT_IDS(tab)) {
    auto panel = _view ? _view->find(Value(id)).first : nullptr;
    if (!panel) continue;
    if (shown && !panel->isShowing() && _viewShowing()) panel->show(_view->getLayer());
    if (!shown && panel->isShowing()) panel->hide();
  }
}

void PopupShip::_setTab(TABS tab) {
  // Tapping the open tab again has no effect. This is also why show() must set _tab to None before
  // it asks for Stocks.
  if (tab == _tab) return;
  const TABS previous = _tab;
  _tab = tab;
  if (auto s = getMainSkeleton()) s->setSkin(TAB_SKIN(tab));
  _setPanelsShown(previous, false);
  _setPanelsShown(tab, true);
  // Hides the icons and rows of all tabs, not just the previous one, so the switch below starts
  // from nothing shown and brings in a single group.
  for (const auto& list : {&_items, &_collectables})
    for (const auto& entry : *list)
      if (entry.item && entry.item->isShowing()) entry.item->hide();
  for (const auto& row : _statRows())
    if (row->isShowing()) row->hide();
  auto warehouse = buildingAs<colony::MainWarehouse>();
  std::weak_ptr<PopupShip> weak = std::static_pointer_cast<PopupShip>(kelmora::sharedFrom(static_cast<InfoPopup*>(this)));
  switch (tab) {
    case TABS::Stocks:
      _setText("CURRENT_STOCKS", format("POPUP_INFO_STORAGE_CURRENT_STOCKS", "Current stocks"));
      // The callback fetches the warehouse again through a weak pointer, so it changes nothing if
      // the popup or building no longer exists when it runs.
      _showProgressItems(_items, [weak] {
        auto self = weak.lock();
        auto w = self ? self->buildingAs<colony::MainWarehouse>() : nullptr;
        if (w) self->_updateProgressItems(self->_items, w->getSlots());
      });
      // Also updates the counts right away, without relying on the callback for it.
      if (warehouse) _updateProgressItems(_items, warehouse->getSlots());
      break;
    case TABS::Items:
      _setText("CURRENT_STOCKS", format("POPUP_INFO_STORAGE_YOUR_ITEMS", "Your items"));
      _showProgressItems(_collectables, [weak] {
        auto self = weak.lock();
        auto w = self ? self->buildingAs<colony::MainWarehouse>() : nullptr;
        if (w) self->_updateItems(self->_collectables, w->getCollectablesSlots());
      });
      if (warehouse) _updateItems(_collectables, warehouse->getCollectablesSlots());
      break;
    case TABS::Stats:
      _setText("CURRENT_STOCKS", "");
      if (_viewShowing())
        for (const auto& row : _statRows()) {
          auto parent = row->getParent();
          // A row goes on the layer of the list that holds it, and on the view's own layer only if
          // it has no parent.
          row->show(parent ? parent->getLayer() : _view->getLayer());
        }
      break;
    default: break;
  }
}

void PopupShip::show(const kelmora::platform::gfx::LayerPtr& layer, const Value& args) {
  InfoPopup::show(layer, args);
  if (!getBuilding()) return;
  _attachBuildingIcon(ICON_DEPTH, {0, 0}, 4, THUMBNAIL);
  // _setTab hides only the containers of the tab it leaves, and None has none. All three tabs are
  // therefore hidden here first, or the containers of Items and Stats could remain visible over
  // the stocks.
  for (TABS tab : {TABS::Stocks, TABS::Items, TABS::Stats}) _setPanelsShown(tab, false);
  _tab = TABS::None;
  _setTab(TABS::Stocks);
}

void PopupShip::hide() {
  // The widgets leave with their plain animation when the whole popup closes, while tab changes
  // use the warehouse one. The mapping has to be changed before the base class hides the view, or
  // the old animation would play.
  for (const auto& row : _statRows()) _mapWidgetAnimations(row, false);
  for (const auto& list : {&_items, &_collectables})
    for (const auto& entry : *list) _mapWidgetAnimations(entry.item, false);
  InfoPopup::hide();
}

void PopupShip::_updateData() {
  if (!_viewShowing()) return;
  auto warehouse = buildingAs<colony::MainWarehouse>();
  if (!warehouse) return;
  // Also refreshes the statistic rows, and must come before the capacity text is written below.
  // The CURRENT_STOCKS heading is not touched here, as it depends on the tab and belongs to
  // _setTab.
  _recalculateData();
  _setText("POPUP_SHIP_TITLE", _title);
  _setText("BOTTOM_TIP_RIGHT", _tip);
  _setText("BOTTOM_STORAGE_CAPACITY", _storageCapacity);
  _updateProgressItems(_items, warehouse->getSlots());
  _updateItems(_collectables, warehouse->getCollectablesSlots());
}

}  // namespace korvane
