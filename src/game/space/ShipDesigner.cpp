/*
 * Runs the screen on which the player mounts owned parts into the slots of a ship or station.
 * _buildView() makes the fixed panel tree once; show() fills it with tabs, part list, hull and
 * slots from the player's configuration, and hide() takes tabs, slots and hull down again and
 * saves. Touching a part records it as the selection, with its source and index, and a drop works
 * from that record: slots lead to _pushItemToSlot(), the inventory scroll to _pushToInventory().
 * Both edit the configuration and the owned list in place, moving a part between them so that it
 * is not in both. A tutorial can lock closing and dragging and run a looping drag example as a
 * task.
 */
#include "game/space/ShipDesigner.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/SyncRequests.h"
#include "game/core/config/ShipCatalogue.h"
#include "game/core/space/ShipInfoHelper.h"
#include "game/space/SpaceMap.h"
#include "game/space/CombatController.h"
#include "game/space/ShipDesignerAdapter.h"
#include "game/ui/hud/BuildMenuController.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/hud/ResourceController.h"
#include "game/ui/hud/SettingsController.h"
#include "game/ui/hud/shop/ShopController.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/system/AudioService.h"
#include "kelmora/foundation/system/System.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/render/system/Unpacker.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/panels/List.h"
#include "kelmora/ui/nui/panels/ListView.h"
#include "kelmora/ui/nui/panels/Scroll.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"
#include "platform/core/Assert.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"

namespace korvane {

namespace {

using kelmora::Value;
using kelmora::nui::NUI;
using kelmora::nui::Panel;
using kelmora::nui::PanelPtr;
using T = kelmora::Touch::TYPE;

kelmora::LoggerHandle log("korvane.ui.ShipDesigner");

constexpr const char* CLOSE_SKELETON = "ui/multiplayer/close.json";
constexpr const char* INVENTORY_SKELETON = "ui/multiplayer/inventory.json";
constexpr const char* TAB_SKELETON = "ui/multiplayer/inventory_tab.json";
constexpr const char* SLOT_SKELETON = "ui/multiplayer/slot.json";
constexpr const char* INFO_SKELETON = "ui/multiplayer/ship_info.json";
constexpr const char* TOOLTIP_SKELETON = "ui/multiplayer/ship_info_tooltip.json";
constexpr const char* PLACE_SOUND = "place_ship_part";
// Width of the inventory column in "ui" units; the hull area gets the rest of the screen, W -
// COLUMN.
constexpr double COLUMN = 600;
constexpr double SLOT_SIZE = 150;
constexpr double TAB_SIZE = 152;
// Above PANEL_PRIORITY, so a dragged part passes over the information panel and the tooltip.
constexpr double DRAG_PRIORITY = 100;
// The information panel and the tooltip lie above every picture of the hull and its slots.
constexpr double PANEL_PRIORITY = 50;
constexpr double EXAMPLE_PRIORITY = 1000000;

std::shared_ptr<kelmora::spine::SpineObject> skeleton(const PanelPtr& panel) {
  return panel ? kelmora::nui::extendedSkeleton(panel->getSpine()) : nullptr;
}

// Does nothing for a null panel or one without a skeleton, so callers can pass the result of a
// lookup unchecked. State animations use the default track 1 and replace one another there.
void play(const PanelPtr& panel, const std::string& animation, bool loop = false, int track = 1) {
  if (auto s = skeleton(panel)) s->setAnimation(animation, loop, track);
}

// Null without a world or a player; callers check for it and fall back to empty tables or
// configured values.
Player* player() {
  if (!GameWorld::exists()) return nullptr;
  return GameWorld::instance().getPlayer().get();
}

// The screen in "ui" units.
std::pair<double, double> screenInUi() {
  // Panel sizes are multiplied by this factor, so the screen is divided by it first: 2000 pixels
  // at a multiplier of 2 are 1000 units. A multiplier of zero or less leaves the pixel size as it
  // is.
  const double m = kelmora::Unpacker::instance().multiplier(Value(NUI::Scaler::UI));
  const auto& screen = kelmora::System::instance().getScreenSize();
  const double w = screen.width, h = screen.height;
  return {m > 0 ? w / m : w, m > 0 ? h / m : h};
}

void setHudChrome(bool visible) {
  if (!GameWorld::exists()) return;
  auto& world = GameWorld::instance();
  // While the space map is showing, its own choice of what is visible stands: opening or closing
  // the designer over it leaves resources and settings alone.
  if (world.getSpaceMap() && world.getSpaceMap()->isShowing()) return;
  const auto& hud = world.getHudController();
  if (!hud) return;
  if (const auto& resources = hud->getResourceController()) visible ? resources->show() : resources->hide();
  if (const auto& settings = hud->getSettingsController()) visible ? settings->show() : settings->hide();
}

// Numbers run from 1 to 4 and match the tab order; 0 means an unknown category, which callers test
// before using the number as an index.
int categoryNumber(const std::string& category) {
  for (int i = 0; i < 4; ++i) {
    if (category == ShipDesigner::Categories[i]) return i + 1;
  }
  return 0;
}

// The type comes from the configuration by the part's id, not from the part itself. An unknown id
// gives an empty type, which belongs to no tab.
std::string partType(const Value& part) {
  return kelmora::config()["space_items"][part["id"]]["type"].asString("");
}

// A part without a quality ranks as common, and a quality the configuration does not rank counts
// 0, so it sorts behind those with a positive value.
double sortValue(const Value& part) {
  const Value quality = part["quality"].isString() ? part["quality"] : Value("common");
  return kelmora::config()["space_qualities"][quality]["sort_value"].asNumber(0);
}

// Slow start, full speed at the end: 0 gives 0, 0.5 gives about 0.29 and 1 gives 1.
double sineIn(double t) { return 1 - std::cos(t * std::numbers::pi / 2); }

}  // namespace

// How far a hull may be panned, by the type of its configuration entry. A type without an entry
// cannot be panned.
const std::map<std::string, ShipDesigner::Bounds>& ShipDesigner::BOUNDS() {
  static const std::map<std::string, Bounds> bounds{{"base_station", {-405, 488, -324, 397}}};
  return bounds;
}

Value ShipDesigner::categoryText(const std::string& category) {
  if (category == "weapon") return Value(kelmora::_T("SHIP_CATEGORY_WEAPON", "Weapons"));
  if (category == "shield") return Value(kelmora::_T("SHIP_CATEGORY_SHIELD", "Shields"));
  if (category == "hull") return Value(kelmora::_T("SHIP_CATEGORY_HULL", "Hulls"));
  if (category == "engine") return Value(kelmora::_T("SHIP_CATEGORY_ENGINEEAPON", "Engines"));
  return Value("");
}

// Unknown categories are refused first; after that a ship takes all four and a station everything
// but engines.
bool ShipDesigner::isCategoryAvailable(int craft, const std::string& category) {
  if (categoryNumber(category) == 0) return false;
  return craft == TYPE::Ship || category != "engine";
}

std::string ShipDesigner::qualityAnimation(const Value& part) {
  return "rarity_" + part["quality"].asString("common");
}

std::shared_ptr<ShipDesigner> ShipDesigner::create() {
  // Two steps, because the adapter needs a shared pointer to the designer, which does not exist
  // until the constructor has returned. The adapter must be there before _buildView(), which hands
  // it to the grid.
  std::shared_ptr<ShipDesigner> designer(new ShipDesigner());
  designer->_adapter = std::make_shared<ShipDesignerAdapter>(designer, designer->_list);
  designer->_buildView();
  return designer;
}

ShipDesigner::ShipDesigner() = default;

ShipDesigner::~ShipDesigner() {
  // The task and its running action work on the example element, so they stop before it is
  // destroyed.
  if (_ftueTask) _ftueTask->stop();
  if (_ftueAction) _ftueAction->stop();
  if (_ftueElement) _ftueElement->destroy();
  if (_view) _view->destroy();
}

// --- the panel tree -------------------------------------------------------------------------------

void ShipDesigner::_buildView() {
  // Sizes below are in "ui" units, computed from the screen at this moment. The tree is built once
  // per designer; later calls to show() reuse it.
  const auto [W, H] = screenInUi();
  // Starts a skeleton record with its file and copies the extra fields over it.
  auto spine = [](const char* file, Value extra = Value::table()) {
    Value record = Value::record({{"file", file}});
    extra.tablePtr()->forEach([&](const Value& k, const Value& v) { record.set(k, v); });
    return record;
  };
  Value tabs = Value::record({{"id", "tabs"},
                              {"type", "List"},
                              {"flow", NUI::Flow::Right},
                              {"align", NUI::Align::TopLeft},
                              {"priority", 5},
                              {"size", Value::list({COLUMN, TAB_SIZE})}});
  Value cancel = Value::record(
      {{"id", "cancel"},
       {"align", NUI::Align::TopRight},
       {"size", Value::list({200, 200})},
       {"priority", PANEL_PRIORITY + 10},
       {"flags", NUI::Flags::GlobalIndex},
       {"spine", spine(CLOSE_SKELETON, Value::record({{"touch", Value::record({{"cancel_click", Value::record({{"sound", "click"}})}})}}))}});
  // Hangs below the tab row and is at most 1550 high: with H = 1400 it is 1400 - 152 = 1248, with
  // H = 2000 it stays at 1550.
  Value frame = Value::record(
      {{"id", "inventory_id"},
       {"align", NUI::Align::TopLeft},
       {"pos", Value::list({0, -TAB_SIZE})},
       {"size", Value::list({COLUMN, std::min(1550.0, H - TAB_SIZE)})},
       {"spine", spine(INVENTORY_SKELETON,
                       Value::record({{"tags", Value::record({{"INVENTORY_TITLE", Value::record({{"string", ""}})},
                                                              {"INVENTORY_TITLE_2", Value::record({{"string", ""}})}})}}))}});
  Value grid = Value::record({{"id", "inventory"},
                              {"type", "GridView"},
                              {"columns", 3},
                              {"rows", kelmora::nui::Grid::InfiniteRows},
                              {"flow", NUI::Flow::DownRight},
                              {"align", NUI::Align::Top},
                              {"adapter", Value(std::static_pointer_cast<kelmora::nui::Adapter>(_adapter))}});
  // Being a drag target, it takes a part dropped on the list as a return to the inventory. Its
  // height leaves 40 units free above and 40 below: with H = 1400 it is 1400 - 152 - 80 = 1168.
  Value scroll = Value::record({{"id", "scroll"},
                                {"type", "Scroll"},
                                {"direction", NUI::Direction::Vertical},
                                {"clipping", true},
                                {"flags", NUI::Flags::DragTarget},
                                {"oobcancel", NUI::Direction::Horizontal},
                                {"oobelementcancel", NUI::Direction::Horizontal},
                                {"align", NUI::Align::TopLeft},
                                {"pos", Value::list({0, -TAB_SIZE - 40})},
                                {"priority", 10},
                                {"size", Value::list({COLUMN, H - TAB_SIZE - 80})},
                                {"children", Value::list({grid})}});
  Value information = Value::record(
      {{"id", "ship_information"},
       {"align", NUI::Align::Top},
       {"size", Value::list({W - 700, 400})},
       {"priority", PANEL_PRIORITY},
       {"flags", NUI::Flags::TouchBlock | NUI::Flags::GlobalIndex},
       {"spine", spine(INFO_SKELETON, Value::record({{"touch", Value::record({{"upgrade_click", Value::record({{"sound", "click"}})},
                                                                              {"scrap_finish_click", Value::record({{"sound", "click"}})},
                                                                              {"info_click", Value::record({{"sound", "click"}})}})}}))}});
  Value tooltip = Value::record({{"id", "ship_tooltip"},
                                 {"align", NUI::Align::Bottom},
                                 {"size", Value::list({W - 775, 250})},
                                 {"priority", PANEL_PRIORITY},
                                 {"flags", NUI::Flags::TouchBlock},
                                 {"spine", spine(TOOLTIP_SKELETON)}});
  Value overlay = Value::record({{"id", "ship_overlay"}, {"size", Value::list({W - COLUMN, H})}, {"priority", 3}});
  // Clipped, so a panned station never covers the inventory column.
  Value layout = Value::record({{"id", "ship_layout"},
                                {"align", NUI::Align::Right},
                                {"clipping", true},
                                {"size", Value::list({W - COLUMN, H})},
                                {"children", Value::list({overlay, information, tooltip})}});
  Value root = Value::record({{"id", "main_id"},
                              {"size", NUI::ScreenSize()},
                              {"scaler", NUI::Scaler::UI},
                              {"children", Value::list({layout, frame, scroll, tabs, cancel})}});
  // The blur is optional: when the shader table has no such entry, the layer is shown without one.
  const Value blur = NUI::tables()["Shaders"]["Layer"]["Blur"];
  if (!blur.isNil()) root.set("layershader", blur);
  _view = NUI::create(root);

  // The designer owns the view and the view owns these handlers, so they hold the designer weakly;
  // a shared pointer would form a cycle and the destructor would not run.
  auto self = weak();
  if (auto s = _view->find(Value("cancel")).first ? _view->find(Value("cancel")).first->getSpine() : nullptr) {
    s->onTouch("cancel_click", Value(), Value(), [self](const kelmora::TouchPtr&) {
      if (auto d = self.lock()) d->_onClose();
      return Value(true);
    });
  }
  if (auto scrollPanel = getScroll()) {
    scrollPanel->onDraggableAccept([self](const PanelPtr& panel, const PanelPtr&, const kelmora::TouchPtr&) {
      if (auto d = self.lock()) d->_pushToInventory(panel);
    });
  }
  _bindInformationTouches();
}

std::shared_ptr<kelmora::nui::Scroll> ShipDesigner::getScroll() const {
  return _view ? std::dynamic_pointer_cast<kelmora::nui::Scroll>(_view->find(Value("scroll")).first) : nullptr;
}

std::shared_ptr<kelmora::nui::GridView> ShipDesigner::getGrid() const {
  return _view ? std::dynamic_pointer_cast<kelmora::nui::GridView>(_view->find(Value("inventory")).first) : nullptr;
}

// --- showing --------------------------------------------------------------------------------------

void ShipDesigner::show(const kelmora::platform::gfx::LayerPtr& layer) {
  // Kept because the tutorial's example is shown on this layer by itself, outside the view's tree.
  _layer = layer;
  setHudChrome(false);
  // This is the player's own table, not a copy for the screen: mounting and removing parts write
  // straight into it.
  if (Player* p = player()) _shipConfig = _currentShip == TYPE::SpaceStation ? p->getSpaceStationConfig() : p->getShipConfig();
  if (!_shipConfig.isTable()) _shipConfig = Value::table();
  // The rebuild clears the selection; a pending restore outlives it.
  const Value restore = _restoreConfig;
  const int restoreIndex = _restoreIndex, restoreSource = _restoreSource;
  // Tabs come first because _switchTab() plays animations on them. Called without a number it
  // keeps the remembered category, or takes the first, and refreshes.
  _createTabs();
  _switchTab(std::nullopt);
  _createInventory();
  _createHull();
  _switchTab(std::nullopt);
  if (restore.isTable()) _setRestoreItem(restore, restoreIndex, restoreSource);
  _view->show(layer);
  // Bound again on each show; _bindOverlay() drops the earlier handlers first.
  _bindOverlay();
  // Hidden after the view is shown, so that showing the tree cannot bring them back while closing
  // is locked.
  if (auto cancel = _view->find(Value("cancel")).first; cancel && !_canClose) cancel->hide();
  if (auto tip = _view->find(Value("ship_tooltip")).first; tip && !_canClose) tip->hide();
  _showing = true;
  kelmora::Events::instance().fire(EVENTS::Opened);
  if (GameWorld::exists()) GameWorld::instance().addUIObject(sharedFrom(this));
  _updateList();
  _restoreSelectedItem();
}

void ShipDesigner::hide() {
  setHudChrome(true);
  // Tabs, slots and hull depend on the craft and its configuration, so they are destroyed here and
  // built anew by show(). The view itself is just hidden.
  for (auto& tab : _tabs) tab->destroy();
  _tabs.clear();
  for (auto& [index, slot] : _slots) slot->destroy();
  _slots.clear();
  if (_hullView) {
    if (auto parent = _hullView->getParent()) parent->remove(_hullView);
    _hullView->destroy();
    // Resetting the pointer also forgets the panned position: _createHull() carries a position
    // over only from a hull view that still exists.
    _hullView.reset();
  }
  _view->hide();
  removeFTUEDragElementExample();
  _showing = false;
  _dragging = false;
  if (Player* p = player()) p->clearMenuState();
  kelmora::Events::instance().fire(EVENTS::Closed);
  if (GameWorld::exists()) {
    GameWorld::instance().removeUIObject(sharedFrom(this));
    // The edits made while the designer was open are in the player's tables already; closing is
    // the point at which they are sent to be saved.
    if (auto* sync = GameWorld::instance().getSyncRequests()) sync->save();
  }
}

void ShipDesigner::update(double) {
  if (_showing) _updateRepairText();
}

bool ShipDesigner::handleTouch(const kelmora::TouchPtr& touch) {
  if (!_showing || !touch) return false;
  // With a second finger down the touch is swallowed and not passed on, so it cannot disturb a
  // drag or pan that is under way.
  if (kelmora::TouchInputService::instance().getTouchCount() > 1) return true;
  const bool taken = _view->handleTouch(touch);
  // While closing is locked, touches the view did not want are reported as taken too, so nothing
  // beneath the designer reacts to them.
  return taken || !_canClose;
}

void ShipDesigner::_onClose() {
  if (!_canClose) return;
  if (GameWorld::exists()) {
    auto& world = GameWorld::instance();
    if (const auto& hud = world.getHudController()) hud->popBottomHud();
    if (const auto& map = world.getSpaceMap(); map && map->isShowing()) map->show();
  }
}

// --- tutorial locks -------------------------------------------------------------------------------

void ShipDesigner::setCanClose(bool can) {
  // Locking hides both panels at once. Unlocking shows them only if the view is on screen;
  // otherwise the flag is enough, since show() hides them just when it is false.
  _canClose = can;
  for (const char* id : {"cancel", "ship_tooltip"}) {
    auto panel = _view->find(Value(id)).first;
    if (!panel) continue;
    if (!can) {
      panel->hide();
    } else if (_view->isShowing()) {
      panel->show();
    }
  }
}

void ShipDesigner::setDisabledShipPartDrags(bool disabled) {
  // The flag is stored because there may be no hull yet; _createHull() applies it to the slots it
  // makes. _onCancelScroll() reads it too, which blocks drags out of the list.
  _disabledShipPartDrags = disabled;
  if (_hullView) {
    if (auto slots = _hullView->find(Value("ship_slots")).first) slots->lock(disabled);
  }
}

// --- tabs -----------------------------------------------------------------------------------------

void ShipDesigner::setTab(const Value& tab) {
  // Accepts a number from 1 to 4 or a category name and ignores everything else. It only remembers
  // the choice: no tab is redrawn and no list refilled until _switchTab() runs, as it does in
  // show().
  if (tab.isNil()) return;
  int number = tab.isNumber() ? tab.asInt() : categoryNumber(tab.asString(""));
  if (number < 1 || number > 4) return;
  _activeCategory = number;
}

void ShipDesigner::_createTabs() {
  auto list = _view->find(Value("tabs")).first;
  // Four tabs are made for either craft, so the row keeps its shape; one that does not apply, the
  // engines of a station, is drawn as disabled.
  for (auto& tab : _tabs) tab->destroy();
  _tabs.clear();
  auto self = weak();
  for (int i = 1; i <= 4; ++i) {
    const std::string category = Categories[i - 1];
    auto tab = NUI::create(Value::record(
        {{"id", "ship_designer_tab_" + category},
         {"size", Value::list({TAB_SIZE, TAB_SIZE})},
         {"scaler", NUI::Scaler::UI},
         {"flags", NUI::Flags::GlobalIndex},
         {"spine", Value::record({{"file", TAB_SKELETON},
                                  {"skin", category},
                                  {"tags", Value::record({{"TAB_NAME", Value::record({{"string", categoryText(category)}})}})},
                                  // The icon is a touch area of its own, tried first, so a
                                  // tutorial can let the player touch the icon of one tab only.
                                  {"touch", Value::record({{"tab_icon", Value::record({{"sound", ""}})},
                                                           {"tab_click", Value::record({{"sound", ""}})}})}})}}));
    if (auto s = tab->getSpine()) {
      for (const char* area : {"tab_icon", "tab_click"}) {
        // Lock and availability are checked at the moment of the tap, so changing them needs no
        // new binding. The touch counts as taken even when it is refused.
        s->onTouch(area, Value(), Value(), [self, i, category](const kelmora::TouchPtr&) {
          auto d = self.lock();
          if (!d || d->_lockedTabs || !isCategoryAvailable(d->_currentShip, category)) return Value(true);
          d->_playSound("click");
          d->_switchTab(i);
          return Value(true);
        });
      }
    }
    play(tab, isCategoryAvailable(_currentShip, category) ? "inactive" : "disabled", true);
    if (list) list->add(tab);
    _tabs.push_back(tab);
  }
}

void ShipDesigner::_switchTab(std::optional<int> tab) {
  // Choosing the tab that is already active does nothing. An empty value passes this test while a
  // category is set and means refresh.
  if (tab && _activeCategory == tab) return;
  // A category kept from the other craft may not exist here: with engines remembered from a ship,
  // opening a station drops the choice and falls through to the first category below.
  if (_activeCategory && !isCategoryAvailable(_currentShip, Categories[*_activeCategory - 1])) _activeCategory.reset();
  auto tabPanel = [this](int number) -> PanelPtr {
    return number >= 1 && number <= static_cast<int>(_tabs.size()) ? _tabs[number - 1] : nullptr;
  };
  // The old tab is put out before the new one lights up. On a refresh both are the same tab, so
  // the order leaves it active.
  if (_activeCategory) play(tabPanel(*_activeCategory), "inactive", true);
  if (tab) {
    _activeCategory = tab;
    // Just an explicit choice goes into the menu state; a refresh leaves it alone, and hide()
    // clears it.
    if (Player* p = player()) p->getMenuState().set("tab", *tab);
  }
  if (!_activeCategory) _activeCategory = 1;
  play(tabPanel(*_activeCategory), "active", true);
  _updateList();
  if (tab) {
    kelmora::Events::instance().fire(EVENTS::SwitchedTab, Value(*tab));
  } else {
    kelmora::Events::instance().fire(EVENTS::SwitchedTab);
  }
}

// --- the hull ---------------------------------------------------------------------------------

double ShipDesigner::hullLevel() const { return _shipConfig["level"].asNumber(1); }

double ShipDesigner::getMaximumUpgradeLevel() const {
  Player* p = player();
  return p ? p->getMaximumUpgradeLevel() : kelmora::config()["max_ship_level"].asNumber(50);
}

// Makes and stores an empty table when the configuration has none, so callers can write to the
// result at once. The returned value shares its table with the configuration: setting a slot on it
// changes the ship.
Value ShipDesigner::_items() const {
  Value items = _shipConfig["items"];
  if (!items.isTable()) {
    items = Value::table();
    _shipConfig.set("items", items);
  }
  return items;
}

// The player's own table, edited in place by the moves below. Without a player a fresh table comes
// back, so what is appended to it is not kept.
Value ShipDesigner::_ownedParts() const {
  Player* p = player();
  return p ? p->getShipParts() : Value::table();
}

// Counted from the catalogue entry of the hull, not from the mounted parts, so empty slots count
// as well.
int ShipDesigner::_slotCount() const {
  return static_cast<int>(shipcatalogue::entry(_shipConfig["shipId"])["slots"].len());
}

void ShipDesigner::_createHull() {
  // A rebuild while the designer is open keeps the place to which the player has panned the hull.
  std::optional<std::pair<double, double>> at;
  if (_hullView) {
    at = _hullView->getPos();
    if (auto parent = _hullView->getParent()) parent->remove(_hullView);
    _hullView->destroy();
  }
  const auto [W, H] = screenInUi();
  const Value entry = shipcatalogue::entry(_shipConfig["shipId"]);
  const Value layer = entry["layers"][1];
  // The hull is drawn at the slots' scale, so each slot sits on its place of the hull.
  Value spine = Value::record({{"file", layer["spine"]["file"].asString("")},
                               {"scale", layer["spine"]["scale"].asNumber(1) * ShipScale},
                               {"animations", Value::record({{"show", Value::list({"idle", "idle_rotation_center", "idle_ship_designer"})}})}});
  Value description = Value::record({{"id", "ship"},
                                     {"align", NUI::Align::BottomLeft},
                                     {"size", Value::list({W - 800, H - 250})},
                                     {"scaler", NUI::Scaler::UI},
                                     {"children", Value::record({{"id", "ship_slots"},
                                                                 {"size", Value::list({W - 800, H - 250})},
                                                                 {"priority", 1}})}});
  // Without a picture file the panel is still made, so the slots have a holder.
  if (!spine["file"].asString().empty()) description.set("spine", spine);
  _hullView = NUI::create(description);
  // Three tracks play together. A ship with an animation of its own has it replace the centre
  // rotation on track 2, where it runs once and does not loop.
  if (auto s = skeleton(_hullView)) {
    s->setAnimation("idle", true, 1);
    s->setAnimation("idle_rotation_center", true, 2);
    s->setAnimation("idle_ship_designer", true, 3);
    if (_currentShip == TYPE::Ship && entry["animation"].isString()) s->setAnimation(entry["animation"].asString(), false, 2);
  }
  auto self = weak();
  if (auto slots = _hullView->find(Value("ship_slots")).first) {
    // A touch on the free area around the slots drops the selection and empties the information
    // panel.
    slots->onTouch([self](const kelmora::TouchPtr&) {
      if (auto d = self.lock()) {
        d->_setSelectedItem(nullptr, Value(), 0, Source::Inventory);
        d->_refreshInformation();
      }
      return Value(true);
    });
    // The new holder starts without the tutorial's lock, so the stored flag is applied again.
    slots->lock(_disabledShipPartDrags);
  }
  if (auto area = _view->find(Value("ship_layout")).first) area->add(_hullView);
  // The position is restored after the hull has been added to its parent. The slots follow after
  // that, then the tooltip and the information panel, which are filled from the finished
  // configuration.
  if (at) _hullView->setPos(at->first, at->second);
  _tintHull();
  _createShipSlots();
  _previewTooltip(_items());
  _refreshInformation();
}

void ShipDesigner::_tintHull() {
  auto s = skeleton(_hullView);
  if (!s) return;
  const auto tint = CombatController::teamTint(CombatController::TEAMS::PLAYER);
  auto paint = [&](const std::string& slot) {
    // A skeleton without the named slot is skipped, so one list of station names serves stations
    // with fewer modules.
    if (auto action = s->getSlotAction(slot)) action->setColor(tint.r, tint.g, tint.b, tint.a);
  };
  if (_currentShip == TYPE::Ship) {
    paint("ship_colour");
    return;
  }
  for (int i = 1; i <= 4; ++i) paint("station_colour_" + std::to_string(i));
  for (int i = 1; i <= 7; ++i) paint("module_" + std::to_string(i) + "_colour");
}

void ShipDesigner::_bindOverlay() {
  auto overlay = _view->find(Value("ship_overlay")).first;
  if (!overlay) return;
  // show() binds the overlay each time on the same panel; without clearing, handlers from earlier
  // showings would pile up.
  overlay->clearTouch();
  auto self = weak();
  std::weak_ptr<Panel> weakOverlay = overlay;
  overlay->onTouch(T::Down, [self, weakOverlay](const kelmora::TouchPtr& touch) {
    auto d = self.lock();
    auto o = weakOverlay.lock();
    // Panning is for stations. The down touch records where the finger and the hull stood, and the
    // move handler works from these two starts.
    if (d && o && d->_currentShip == TYPE::SpaceStation && d->_hullView) {
      d->_panTouch = o->touchPosition(touch);
      d->_panView = d->_hullView->getPos();
    }
    return Value(true);
  });
  overlay->onTouch(T::Move, [self, weakOverlay](const kelmora::TouchPtr& touch) {
    auto d = self.lock();
    auto o = weakOverlay.lock();
    // Without a recorded down touch there is nothing to measure from, so the move is taken but has
    // no effect.
    if (!d || !o || d->_currentShip != TYPE::SpaceStation || !d->_hullView || !d->_panTouch) return Value(true);
    const auto it = BOUNDS().find(kelmora::config()["ships"][d->_shipConfig["shipId"]]["type"].asString(""));
    if (it == BOUNDS().end()) return Value(true);
    const auto [x, y] = o->touchPosition(touch);
    // Measured from the start of the touch, not from the last move, so errors do not add up: a
    // hull at 100 with the finger going from 50 to 90 lands at 100 - (50 - 90) = 140. The clamp
    // then holds it inside the bounds.
    const double nx = std::clamp(d->_panView->first - (d->_panTouch->first - x), it->second.minX, it->second.maxX);
    const double ny = std::clamp(d->_panView->second - (d->_panTouch->second - y), it->second.minY, it->second.maxY);
    d->_hullView->setPos(nx, ny);
    return Value(true);
  });
  overlay->onTouch(T::Up, [self](const kelmora::TouchPtr&) {
    // Lifting the finger ends the pan and clears the selection, also when the finger did not move.
    if (auto d = self.lock()) {
      d->_panTouch.reset();
      d->_setSelectedItem(nullptr, Value(), 0, Source::Inventory);
      d->_refreshInformation();
    }
    return Value(true);
  });
}

void ShipDesigner::_refreshInformation() {
  if (auto info = getInformationPanel()) info->fields().set("selected", _selectedItem);
  _updateInfo();
}

// Shows the totals for a given set of mounted parts, which may be one that is merely being tried:
// nothing is written to the ship's configuration. The set is kept so the tooltip can be drawn
// again from it.
void ShipDesigner::_previewTooltip(const Value& items) {
  _tooltipPreview = items;
  if (auto tip = getTooltip()) tip->fields().set("preview", items);
  _updateShipTooltip(items);
}

// --- slots ----------------------------------------------------------------------------------------

PanelPtr ShipDesigner::getSlot(int index) const {
  auto it = _slots.find(index);
  return it == _slots.end() ? nullptr : it->second;
}

std::optional<int> ShipDesigner::getRandomFreeSlot() const {
  // Nil and false both count as free. With no free slot the result is empty, and the tutorial then
  // shows no example.
  std::vector<int> free;
  const Value items = _shipConfig["items"];
  for (int k = 1; k <= _slotCount(); ++k) {
    if (!items.isTable() || items[k].isNil() || items[k] == Value(false)) free.push_back(k);
  }
  if (free.empty()) return std::nullopt;
  // The upper bound is the last index, hence the size minus one; the list is known not to be empty
  // here.
  return free[static_cast<std::size_t>(kelmora::Random::looks().nextInt(0, static_cast<std::int64_t>(free.size()) - 1))];
}

void ShipDesigner::_updateSlot(int index) {
  const Value part = _items()[index];
  play(getSlot(index), part.isTable() ? "full" : "empty");
}

// Plays on slots without a part and leaves full ones as they are; used to make possible targets
// glow during a drag and to calm them afterwards.
void ShipDesigner::_animateShipSlots(const char* animation) {
  for (auto& [index, slot] : _slots) {
    if (!_items()[index].isTable()) play(slot, animation);
  }
}

void ShipDesigner::_createShipSlots() {
  // Destroying the slots takes their part elements along, so a selected element on the ship is
  // stale after this. The swap in _pushItemToSlot() therefore selects a fresh one.
  for (auto& [index, slot] : _slots) slot->destroy();
  _slots.clear();
  auto holder = _hullView ? _hullView->find(Value("ship_slots")).first : nullptr;
  if (!holder) return;
  const double ui = kelmora::Unpacker::instance().multiplier(Value(NUI::Scaler::UI));
  const Value entries = shipcatalogue::entry(_shipConfig["shipId"])["slots"];
  const Value items = _items();
  auto self = weak();
  for (int k = 1; k <= static_cast<int>(entries.len()); ++k) {
    const Value place = entries[k];
    auto slot = NUI::create(Value::record(
        {{"id", "ship_slot_" + std::to_string(k)},
         {"size", Value::list({SLOT_SIZE, SLOT_SIZE})},
         {"scaler", NUI::Scaler::UI},
         {"priority", 5},
         {"flags", NUI::Flags::DragTarget},
         {"spine", Value::record({{"file", SLOT_SKELETON},
                                  {"tags", Value::record({{"LEVEL", Value::record({{"string", ""}})},
                                                          {"MAIN_STATISTIC", Value::record({{"string", ""}})}})}})}}));
    holder->add(slot);
    // The catalogue gives places in the hull's own measure. They are scaled like the hull picture
    // and then by the "ui" multiplier, because setPos() is given scaled positions here while the
    // size above is not.
    slot->setPos(place[1].asNumber(0) * ShipScale * ui, place[2].asNumber(0) * ShipScale * ui);
    _slots[k] = slot;
    // The frame loops on track 2, which leaves track 1 to the empty, full, selected and glowing
    // states.
    play(slot, "slot_ship", true, 2);
    if (items[k].isTable()) {
      auto element = _createInventoryPart(items[k], true, "item_on_ship");
      _bindTouchToInventoryItem(element, items[k], k, Source::Ship);
      slot->add(element);
    }
    _updateSlot(k);
    slot->onDraggableEnter([self, k](const kelmora::TouchPtr&) {
      if (auto d = self.lock()) d->_onSlotEnter(k);
    });
    slot->onDraggableLeave([self, k](const kelmora::TouchPtr&) {
      if (auto d = self.lock()) d->_onSlotLeave(k);
    });
    // The dropped part is taken from the selection, not from the panel, so the selection must be
    // right before a drop. Touching a part sets it, and _prepareForDrag() points it at the dragged
    // copy.
    slot->onDraggableAccept([self, k](const PanelPtr& panel, const PanelPtr&, const kelmora::TouchPtr&) {
      if (auto d = self.lock()) d->_pushItemToSlot(d->_selectedItem, k, panel);
    });
  }
}

void ShipDesigner::_onSlotEnter(int slot) {
  play(getSlot(slot), "selected", true);
  // The preview is a copy, so hovering does not change the ship. A part from the inventory is put
  // into the hovered slot, displacing what is there; a part already on the ship just changes
  // place, so the present set is shown.
  Value preview = Value::table();
  _items().tablePtr()->forEach([&](const Value& k, const Value& v) { preview.set(k, v); });
  if (_selectedSource == Source::Inventory && _selectedItem.isTable()) preview.set(slot, _selectedItem);
  _previewTooltip(_selectedSource == Source::Inventory ? preview : _items());
}

void ShipDesigner::_onSlotLeave(int slot) {
  const Value held = _items()[slot];
  // The dragged part is still in the configuration until it is dropped, so its own slot counts as
  // empty here and glows as a target.
  const bool empty = !held.isTable() || (_selectedSource == Source::Ship && held == _selectedItem);
  play(getSlot(slot), empty ? "empty_glowing" : "full");
  // Outside a slot, a part taken from the ship is counted as gone, so the tooltip shows what its
  // removal would cost. A part from the inventory leaves the present set unchanged.
  if (_selectedSource == Source::Ship) {
    Value without = Value::table();
    _items().tablePtr()->forEach([&](const Value& k, const Value& v) {
      if (v != _selectedItem) without.set(k, v);
    });
    _previewTooltip(without);
  } else {
    _previewTooltip(_items());
  }
}

// --- part elements and the selection --------------------------------------------------------------

PanelPtr ShipDesigner::_createInventoryPart(const Value& part, bool draggable, const char* animation) {
  auto element = ShipDesignerAdapter::createInventoryPart(part, draggable);
  _adapter->updateItem(element, part, 0, animation);
  return element;
}

void ShipDesigner::_updateItem(const PanelPtr& element, const Value& part, const char* animation, int source) {
  _adapter->updateItem(element, part, 0, animation);
  // Reads the selection, so _setSelectedItem() has to come before this call for the right slot to
  // be redrawn.
  if (source == Source::Ship && _selectedSource == Source::Ship) _updateSlot(_selectedIndex);
}

void ShipDesigner::_bindTouchToInventoryItem(const PanelPtr& element, const Value& part, int index, int source) {
  if (!element) return;
  // The handler below captures the part, index and source by value. After a part has moved it must
  // be bound again, and the old handler would otherwise still report the former slot.
  element->clearTouch(T::Down);
  auto self = weak();
  std::weak_ptr<Panel> weakElement = element;
  element->onTouch(T::Down, [self, weakElement, part, index, source](const kelmora::TouchPtr&) {
    auto d = self.lock();
    if (!d) return Value(true);
    d->_setSelectedItem(weakElement.lock(), part, index, source);
    d->_refreshInformation();
    return Value(true);
  });
  // The pick handler is for mounted parts. Drags out of the list begin in _onCancelScroll()
  // instead, since the scroll has the touch first.
  if (source != Source::Ship) return;
  element->onDragPick([self, weakElement, index](const kelmora::TouchPtr&) {
    auto d = self.lock();
    auto e = weakElement.lock();
    if (!d || !e) return;
    // Slots without a part glow as targets, and so does the slot the part comes from, although the
    // configuration still holds the part there.
    d->_animateShipSlots("empty_glowing");
    play(d->getSlot(index), "empty_glowing");
    play(e, "dragging");
    e->setLocalPriority(DRAG_PRIORITY);
    d->_dragging = true;
  });
}

void ShipDesigner::_setSelectedItem(const PanelPtr& element, const Value& part, int index, int source) {
  _selectedItem = part;
  _selectedElement = element;
  _selectedIndex = index;
  _selectedSource = source;
  // Clearing the selection also drops the costs and a pending restore, which is why show() copies
  // the restore before it rebuilds the list.
  if (part.isNil()) {
    _costs = Value::table();
    _clearRestoreItem();
  }
}

void ShipDesigner::_clear() { _setSelectedItem(nullptr, Value(), 0, Source::Inventory); }

// --- the inventory --------------------------------------------------------------------------------

void ShipDesigner::_createInventory() {
  _clear();
  auto scroll = getScroll();
  if (!scroll) return;
  auto self = weak();
  // The scroll reports here when it gives up a touch, and _onCancelScroll() decides whether that
  // touch becomes a drag.
  scroll->onCancelScroll([self](const kelmora::TouchPtr& touch, const PanelPtr& element) {
    if (auto d = self.lock()) d->_onCancelScroll(touch, element);
  });
}

void ShipDesigner::_updateList() {
  // Emptied in place and not replaced, because create() handed this table to the adapter.
  if (kelmora::Table* t = _list.tablePtr()) t->clear();
  const std::string category = _activeCategory ? Categories[*_activeCategory - 1] : "";
  std::vector<Value> parts;
  const Value owned = _ownedParts();
  for (std::size_t i = 1; i <= owned.len(); ++i) {
    const Value part = owned[static_cast<int>(i)];
    if (part.isTable() && partType(part) == category) parts.push_back(part);
  }
  // Better quality first, then higher level: a part of sort value 3 and level 2 stands before one
  // of value 2 and level 9. Parts equal in both keep their order in the owned list.
  std::stable_sort(parts.begin(), parts.end(), [](const Value& a, const Value& b) {
    const double qa = sortValue(a), qb = sortValue(b);
    if (qa != qb) return qa > qb;
    return a["level"].asNumber(0) > b["level"].asNumber(0);
  });
  for (const auto& part : parts) _list.append(part);
  // The marker for getting more parts closes the list, so the list has one entry even in an empty
  // category.
  _list.append(ShipDesignerAdapter::GetMoreMarker());
  _adapter->_reportChange();
}

// List positions and grid children share one numbering from 1, so the position found in the list
// fetches the cell. Null when the id is not in the shown category.
PanelPtr ShipDesigner::findElementInList(const Value& id) const {
  auto grid = getGrid();
  if (!grid) return nullptr;
  for (std::size_t i = 1; i <= _list.len(); ++i) {
    if (_list[static_cast<int>(i)]["id"] == id) return grid->getChild(static_cast<int>(i));
  }
  return nullptr;
}

void ShipDesigner::_onCancelScroll(const kelmora::TouchPtr& touch, const PanelPtr& element) {
  // Drags are refused as a whole by the tutorial's flag, or for one cell by the mark that
  // setDesiredPartDragId() puts on it.
  if (_disabledShipPartDrags || !element || element->fields()["lockedDragging"].truthy()) return;
  if (!_selectedItem.isTable()) return;
  const Value touched = element->fields()["itemConfig"];
  if (!touched.isTable() || element->getId() == Value("get_more_button")) return;
  // A part may not exceed the hull's level: on a hull of level 4 a part of level 4 can be dragged,
  // one of level 5 cannot.
  if (hullLevel() < _selectedItem["level"].asNumber(0)) return;
  _prepareForDrag(touch);
}

void ShipDesigner::_prepareForDrag(const kelmora::TouchPtr& touch) {
  auto scroll = getScroll();
  if (!scroll) return;
  // A copy is dragged because the cell belongs to the grid, which is refilled as soon as the part
  // leaves the list.
  auto copy = _createInventoryPart(_selectedItem, true, "dragging");
  copy->setId(Value("slot_item_hover"));
  copy->setLocalPriority(DRAG_PRIORITY);
  for (std::size_t i = 1; i <= _list.len(); ++i) {
    if (_list[static_cast<int>(i)] == _selectedItem) {
      // The part leaves the shown list alone and remains in the player's owned list until it
      // reaches a slot. A drop back on the scroll therefore needs no more than a refresh.
      _list.tablePtr()->remove(i);
      break;
    }
  }
  _adapter->_reportChange();
  // The copy takes over the touch before the scroll lets go of it.
  copy->forceDrag(scroll, touch, scroll);
  scroll->onTouchCancel(touch);
  _selectedElement = copy;
  _animateShipSlots("empty_glowing");
  _dragging = true;
  // The tutorial's example sets out from the copy for as long as the cell is gone;
  // _pushToInventory() points it at a cell again.
  if (_ftueElement) _ftueStart = copy;
}

void ShipDesigner::_pushItemToSlot(const Value& part, int slot, const PanelPtr& element) {
  if (!part.isTable() || !element) return;
  _animateShipSlots("empty");
  const Value items = _items();
  const Value held = items[slot];
  // Source and index are read now, because _setSelectedItem() below overwrites them with the new
  // place.
  const int source = _selectedSource;
  const int from = _selectedIndex;
  // There are four outcomes. A ship part dropped on another mounted part swaps with it; an
  // inventory part replaces the mounted one; a part dropped on a free slot moves there; and one
  // dropped on its own slot leaves the data as it was.
  const bool ownSlot = source == Source::Ship && from == slot;
  auto slotPanel = getSlot(slot);
  if (held.isTable() && !ownSlot && source == Source::Ship) {
    // Two mounted parts change places.
    _swap(part, held, from, slot);
    _createShipSlots();
    // The slots have been rebuilt, so the part's new element is looked up: it is the first child
    // that _createShipSlots() added to the slot.
    auto fresh = getSlot(slot);
    PanelPtr mounted = fresh && !fresh->getChildren().empty() ? fresh->getChildren().front() : nullptr;
    _setSelectedItem(mounted, part, slot, Source::Ship);
    _refreshInformation();
    _previewTooltip(_items());
  } else {
    if (held.isTable() && source == Source::Inventory) {
      // The slot's old element gives way to the dropped one; its part returns to the owned list.
      if (slotPanel) {
        // Walks over a copy of the children, since destroying one may change the slot's own list.
        for (auto child : std::vector<PanelPtr>(slotPanel->getChildren())) {
          if (child != element) child->destroy();
        }
      }
      // The new part leaves the owned list before it enters the slot, so it is not in both. The
      // old part goes back without a slot number: with one, _moveToInventory() would clear the
      // slot that has just been filled.
      _removeItem(part, std::nullopt);
      items.set(slot, part);
      _moveToInventory(held, std::nullopt);
      // _removeItem() refreshed the list before the old part was back in it, so it has to be
      // filled once more.
      _updateList();
    } else if (!ownSlot) {
      _moveToSlot(part, slot, from);
      // For a part from the ship the index is a slot, which is now empty and is redrawn. For one
      // from the inventory it is a list position and must not be used as a slot.
      if (source == Source::Ship) _updateSlot(from);
    }
    _setSelectedItem(element, part, slot, Source::Ship);
    // Ends the raised priority of the drag, but stays above the slot's 5.
    element->setLocalPriority(15);
    _updateItem(element, part, "item_on_ship", Source::Ship);
    // The element's earlier handler, if it had one, carried the old index and source.
    _bindTouchToInventoryItem(element, part, slot, Source::Ship);
    _refreshInformation();
    _updateSlot(slot);
    _previewTooltip(_items());
    kelmora::Events::instance().fire(EVENTS::SlotContentsChanged, Value(slot));
  }
  // Fires after a swap too, but for the dropped part alone; the part that made room is not
  // announced. Putting a part back into its own slot fires it as well, without the sound.
  kelmora::Events::instance().fire(EVENTS::AttachedPart, part["id"], part, Value(slot));
  if (!ownSlot) _playSound(PLACE_SOUND);
  _dragging = false;
}

void ShipDesigner::_pushToInventory(const PanelPtr& element) {
  // With nothing selected there is no part to give back, so the dropped panel is simply removed.
  if (!_selectedItem.isTable()) {
    if (element) element->destroy();
    return;
  }
  const Value part = _selectedItem;
  const int tab = categoryNumber(partType(part));
  // The list moves to the part's own category first, so that the returned part can be seen and
  // selected there.
  if (tab != 0 && _activeCategory != tab) _switchTab(tab);
  if (auto scroll = getScroll(); scroll && element) scroll->remove(element);
  if (element) element->destroy();
  _animateShipSlots("empty");
  // A part that came from the inventory is still in the owned list; adding it again would double
  // it.
  if (_selectedSource == Source::Ship) _moveToInventory(part, _selectedIndex);
  _updateList();
  if (_ftueElement) _ftueStart = findElementInList(part["id"]);
  int position = 0;
  for (std::size_t i = 1; i <= _list.len(); ++i) {
    if (_list[static_cast<int>(i)] == part) position = static_cast<int>(i);
  }
  auto grid = getGrid();
  // After the refresh the part has a new cell, which becomes the selected element. If it is not in
  // the list, the position is 0 and the element is null.
  _setSelectedItem(grid && position ? grid->getChild(position) : nullptr, part, position, Source::Inventory);
  _dragging = false;
  _previewTooltip(_items());
}

void ShipDesigner::_moveToInventory(const Value& part, std::optional<int> slot) {
  _ownedParts().append(part);
  // With a slot number the slot is cleared and redrawn here. Without one the caller has dealt with
  // the slot, and the event carries nil in its place.
  if (slot) {
    _items().set(*slot, Value());
    _updateSlot(*slot);
    kelmora::Events::instance().fire(EVENTS::DetachedPart, Value(*slot), part);
  } else {
    kelmora::Events::instance().fire(EVENTS::DetachedPart, Value(), part);
  }
}

void ShipDesigner::_moveToSlot(const Value& part, int slot, int index) {
  // A part from the inventory is found in the owned list and the index goes unused; a part from
  // the ship is not there, so the slot at that index is cleared.
  _removeItem(part, index);
  _items().set(slot, part);
}

void ShipDesigner::_removeItem(const Value& part, std::optional<int> index) {
  const Value owned = _ownedParts();
  for (std::size_t i = 1; i <= owned.len(); ++i) {
    // Removing shifts the later entries, so the loop ends at the first match.
    if (owned[static_cast<int>(i)] == part) {
      owned.tablePtr()->remove(i);
      _updateList();
      return;
    }
  }
  // Not owned, so it must be mounted: the given slot is tried, or the selected one when none is
  // given. A part in neither place means the tables disagree with the selection, which the
  // assertion reports.
  const int slot = index ? *index : _selectedIndex;
  if (slot > 0 && _items()[slot] == part) {
    _items().set(slot, Value());
    return;
  }
  KEL_ASSERT(false, "Ship item index is missing! : " + std::to_string(slot) + " " + _selectedItem["id"].toString());
}

void ShipDesigner::_swap(const Value& source, const Value& target, int sourceIndex, int targetIndex) {
  _items().set(targetIndex, source);
  _items().set(sourceIndex, target);
}

void ShipDesigner::_stripShip() {
  const Value items = _items();
  // The parts are collected first, so the table is not being walked while DetachedPart handlers
  // run. It is cleared afterwards in one go. This works on the data and the list; the slot panels
  // keep their pictures until they are rebuilt.
  std::vector<Value> mounted;
  items.tablePtr()->forEach([&](const Value&, const Value& v) {
    if (v.isTable()) mounted.push_back(v);
  });
  for (const auto& part : mounted) _moveToInventory(part, std::nullopt);
  _updateList();
  if (kelmora::Table* t = items.tablePtr()) t->clear();
  _clear();
}

// --- get more ------------------------------------------------------------------------------------

void ShipDesigner::_openShopOnCrates() {
  if (!GameWorld::exists()) return;
  const auto& hud = GameWorld::instance().getHudController();
  const auto& bottom = hud ? hud->getMainBottomHud() : nullptr;
  const auto& menu = bottom ? bottom->getBuildMenuController() : nullptr;
  if (!menu) return;
  const auto& shop = menu->getShopController();
  // The tab is set before the menu opens, so that the shop comes up on the crates; switching is
  // then turned off, which keeps the player there.
  if (shop) shop->setLastSavedTab(Value("crates"));
  menu->rolloutAppear();
  if (shop) shop->setCanSwitchTabs(false);
}

// --- the tutorial's drag restriction and example ----------------------------------------------------

void ShipDesigner::_setDragLockMark(const PanelPtr& cell, bool locked) {
  if (cell) cell->fields().set("lockedDragging", locked ? Value(true) : Value());
}

void ShipDesigner::setDesiredPartDragId(const Value& partId, const Value& categoryNumber) {
  _desiredPartDragId = partId;
  if (categoryNumber.isNumber()) {
    _switchTab(categoryNumber.asInt());
    // _switchTab() returns early if the tab is already active, so the list is refreshed explicitly
    // before its cells are marked.
    _updateList();
  }
  auto grid = getGrid();
  PanelPtr start;
  Value shown;
  if (grid) {
    for (std::size_t i = 1; i <= _list.len(); ++i) {
      auto cell = grid->getChild(static_cast<int>(i));
      if (!cell) continue;
      const Value entry = _list[static_cast<int>(i)];
      // Besides having the right id, the part must fit the hull's level, as in _onCancelScroll().
      // Other cells, the marker's included, are locked against dragging.
      const bool wanted = entry != ShipDesignerAdapter::GetMoreMarker() && entry["id"] == partId &&
                          entry["level"].asNumber(0) <= hullLevel();
      _setDragLockMark(cell, !wanted);
      if (wanted) {
        if (!start) start = cell;
        shown = entry;
      }
    }
  }
  // The example needs a cell to start from and a free slot to go to. A missing cell is logged; a
  // full ship just gets no example.
  auto slot = getRandomFreeSlot();
  if (start && slot) {
    createFTUEDragElementExample(*slot, start, shown);
  } else if (!start) {
    log->warn("missing item configuration", partId.toString());
  }
}

void ShipDesigner::resetDesiredPartDragId() {
  _desiredPartDragId = Value();
  if (auto grid = getGrid()) {
    for (std::size_t i = 1; i <= _list.len(); ++i) {
      if (auto cell = grid->getChild(static_cast<int>(i))) {
        cell->lock(false);
        _setDragLockMark(cell, false);
      }
    }
  }
  // The adapter also knows cells that the grid does not hold at the moment, and these may still
  // carry a mark. Its references are weak, and a cell that is gone is passed over.
  for (const auto& cell : _adapter->madeCells()) _setDragLockMark(cell.lock(), false);
  removeFTUEDragElementExample();
}

void ShipDesigner::createFTUEDragElementExample(int targetSlot, const PanelPtr& startElement, const Value& cfg) {
  removeFTUEDragElementExample();
  PanelPtr start = startElement;
  if (!start) {
    if (auto grid = getGrid()) {
      // Without a given start the last existing cell is used. The count runs down from the end and
      // stops at 0, so the unsigned index does not wrap.
      for (std::size_t i = _list.len(); i >= 1 && !start; --i) start = grid->getChild(static_cast<int>(i));
    }
  }
  auto target = getSlot(targetSlot);
  _ftueStart = start;
  _ftueElement = _createInventoryPart(cfg, false, "item_on_ship");
  _ftueElement->setLocalPriority(EXAMPLE_PRIORITY);
  _ftueElement->show(_layer);
  // Shown fully transparent, because its place is not known yet; the task positions it before
  // making it visible.
  _ftueElement->getProp()->setColor(1, 1, 1, 0);
  auto icons = [](const PanelPtr& e, double alpha) {
    if (auto s = skeleton(e)) {
      for (const char* slot : {"inventory_icon", "inventory_icon_colour"}) {
        if (auto action = s->getSlotAction(slot)) action->setColor(1, 1, 1, alpha);
      }
    }
  };
  icons(_ftueElement, 0.5);
  auto self = weak();
  std::weak_ptr<Panel> weakTarget = target;
  // The task repeats one round: place the example on the start, glide to the slot, fade out, wait
  // for a running drag to end. It ends by itself once the designer or the element is gone.
  _ftueTask = kelmora::Engine::startTask(
      [self, weakTarget, icons] {
        auto wait = [&](const kelmora::platform::gfx::ActionPtr& action) {
          kelmora::Scheduler::waitUntil([action] { return !action || !action->isActive(); });
        };
        while (true) {
          auto d = self.lock();
          if (!d || !d->_ftueElement) return;
          auto example = d->_ftueElement;
          // Read anew in each round, since a drag or a return to the inventory changes the start.
          auto start = d->_ftueStart.lock();
          auto slot = weakTarget.lock();
          if (start && slot) {
            const auto from = start->getProp()->worldLoc();
            const auto to = slot->getProp()->worldLoc();
            // A coordinate of zero is taken as a cell not placed yet; the round is skipped and
            // tried again after the next yield.
            if (from.x != 0 && from.y != 0) {
              play(example, "item_on_ship");
              // The shared pointer is given up before waiting, so the task does not keep a closed
              // designer alive.
              d.reset();
              kelmora::Scheduler::yield();
              example->getProp()->setLoc(from.x, from.y);
              icons(example, 0.5);
              example->getProp()->setColor(1, 1, 1, 0.5);
              auto move = example->getProp()->seekLoc(to.x, to.y, 1.5, kelmora::platform::gfx::Curve(sineIn));
              // Stored so that removeFTUEDragElementExample() can stop the action that is running.
              if (auto dd = self.lock()) dd->_ftueAction = move;
              wait(move);
              play(example, "item_on_ship");
              auto fade = example->getProp()->seekColor(0, 0, 0, 0, 0.7);
              if (auto dd = self.lock()) dd->_ftueAction = fade;
              // The icons fade out with the element.
              double faded = 0;
              while (fade && fade->isActive()) {
                faded += kelmora::Engine::get().frameDelta();
                // The icons have colours of their own, so they are faded by hand beside the
                // element: after 0.35 of the 0.7 seconds their alpha is 0.5 * (1 - 0.5) = 0.25.
                // The maximum with 0 covers a last frame that overshoots.
                icons(example, 0.5 * std::max(0.0, 1 - faded / 0.7));
                kelmora::Scheduler::yield();
              }
              icons(example, 0);
              // The example does not start over while the player is dragging a part; the drop
              // clears the flag.
              kelmora::Scheduler::waitUntil([self] {
                auto dd = self.lock();
                return !dd || !dd->_dragging;
              });
            }
          }
          d.reset();
          // Also paces the rounds in which nothing could be shown; without it the loop would spin
          // inside one frame.
          kelmora::Scheduler::yield();
        }
      },
      "ship designer drag example");
}

void ShipDesigner::removeFTUEDragElementExample() {
  // Without an example this changes nothing, the drag marks included, so it can be called at any
  // time.
  if (!_ftueElement) return;
  // The task goes first, since it would otherwise start new actions on the element being
  // destroyed.
  if (_ftueTask) _ftueTask->stop();
  _ftueTask.reset();
  if (_ftueAction) _ftueAction->stop();
  _ftueAction.reset();
  _ftueElement->destroy();
  _ftueElement.reset();
  _ftueStart.reset();
  if (auto grid = getGrid()) {
    // The drag marks end together with the example, both in the grid and on the adapter's other
    // cells.
    for (std::size_t i = 1; i <= _list.len(); ++i) _setDragLockMark(grid->getChild(static_cast<int>(i)), false);
  }
  for (const auto& cell : _adapter->madeCells()) _setDragLockMark(cell.lock(), false);
}

}  // namespace korvane
