/*
 * Runs the build menu's shop: a tab bar, a scrolling list of cards and the badges that point to
 * new buildings. The layout is built once in the constructor, and show and hide merely toggle it.
 * _setTab is the centre: it empties the list, creates the cards of a tab hidden, raises
 * _population and starts a task that reveals them one after another. That task compares
 * _population and _currentTab with the values it began with, so a newer tab or rebuild ends it.
 * Buying, closing and cancelling leave through the callbacks _onBuy, _onClose and _onCancel.
 */
#include "game/ui/hud/shop/ShopController.h"

#include <algorithm>

#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/items/Item.h"
#include "game/buildings/Building.h"
#include "game/colony/buildings/BuildingUtil.h"
#include "game/core/player/TechTree.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/panels/Scroll.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/foundation/system/AudioService.h"
#include "platform/core/Engine.h"
#include "game/ui/hud/IconLoader.h"
#include "game/ui/hud/shop/ShopSupport.h"
#include "game/ui/popups/Popup.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;
using kelmora::nui::PanelPtr;
using namespace shop;

namespace {

kelmora::LoggerHandle slog("korvane.ui.hud.shop.ShopController", 10);

// Read with the tab id less one, so the rows must stay in the order of the tab ids.
const char* const TAB_TITLES[][2] = {{"SHOP_TAB_FOOD", "Food"},           {"SHOP_TAB_PRODUCTION", "Industry"},
                                     {"SHOP_TAB_RESOURCES", "Utilities"}, {"SHOP_TAB_RESIDENCES", "Urban"},
                                     {"SHOP_TAB_INAPPS", "Credits"},      {"SHOP_TAB_CRATES", "Crates"}};

// Roads are counted by a separate economy call, and _createShopItemUI uses this to choose it.
bool isRoadCountId(const std::string& id) { return id == "sand_road" || id == "cement_road" || id == "tech_road"; }

}  // namespace

// The names do several jobs: "category_" plus the name is a touch region, the name itself is an
// animation of the tab bar, and for building tabs it is the key of the list under config "shop".
// Changing one means changing all of these.
const std::map<int, std::string>& ShopController::TABS_MAP() {
  static const std::map<int, std::string> tabs{{TABS::Food, "food"},     {TABS::Production, "production"},
                                               {TABS::Resources, "resources"}, {TABS::Residences, "residences"},
                                               {TABS::Inapps, "inapps"}, {TABS::Crates, "crates"}};
  return tabs;
}

// Takes a tab as its id or its name, so the number of the food tab and "food" give the same
// result. An unknown number, an unknown name or another type gives none, which _setTab treats as
// no request.
std::optional<int> ShopController::_stringToTabId(const Value& tab) {
  if (tab.isNumber() && TABS_MAP().count(tab.asInt(0))) return tab.asInt(0);
  if (!tab.isString()) return std::nullopt;
  for (const auto& [id, name] : TABS_MAP()) {
    if (name == tab.asString()) return id;
  }
  return std::nullopt;
}

ShopController::ShopController(BuildMenuController* buildMenu, kelmora::platform::gfx::LayerPtr layer)
    : _buildMenu(buildMenu), _layerOwn(std::move(layer)) {
  _createLayout();
}

ShopController::~ShopController() {
  // The task holds a weak pointer and would end by itself; stopping it here ends it at once.
  if (_revealTask) _revealTask->stop();
}

// --- the view ----------------------------------------------------------------------------------

void ShopController::_createLayout() {
  Value tabTouch = Value::table();
  for (const auto& [id, name] : TABS_MAP()) {
    const std::string region = "category_" + name;
    // Touching "category_food" enlarges "category_food_icon", while for crates the region itself
    // is enlarged.
    const std::string icon = name == "crates" ? region : region + "_icon";
    tabTouch.set(region, Value::record({{"expand", Value::list({icon})}, {"scale", 0.25}, {"sound", "click"}}));
  }
  const double band = 850;
  // The root blocks the touches that no part of the shop takes; the backdrop only blurs.
  Value backdrop = Value::record({{"id", "backdrop"},
                                  {"size", NUI::ScreenSize()},
                                  {"touchable", false},
                                  {"layershader", NUI::tables()["Shaders"]["Layer"]["Blur"]}});
  const auto [screenW, screenH] = screenInUi();
  // The strip above the shop's 850 units, where a touch closes it. On a screen 1200 high it is 350
  // tall; the max keeps it from going negative on a lower screen.
  Value closeArea = Value::record({{"id", "close_area"},
                                   {"align", NUI::Align::Top},
                                   {"size", Value::list({screenW, std::max(0.0, screenH - band)})}});
  Value tabBar = Value::record({{"id", "shopSpine"},
                                {"align", NUI::Align::Bottom},
                                {"size", Value::list({1600, 200})},
                                {"flags", NUI::Flags::GlobalIndex},
                                {"spine", Value::record({{"file", "ui/main_screen/build_menu/build_menu.json"},
                                                         {"align", NUI::Align::Bottom},
                                                         {"touch", tabTouch}})}});
  Value close = Value::record(
      {{"id", "closeSpine"},
       {"align", NUI::Align::BottomLeft},
       {"size", Value::list({260, 200})},
       {"spine", Value::record({{"file", "ui/main_screen/build_menu/build_menu_left_close.json"},
                                {"align", NUI::Align::BottomLeft},
                                {"tags", Value::record({{"CLOSE", text("SHOP_CLOSE", "Close")}})},
                                {"touch", Value::record({{"close", Value::record({{"sound", "click"}})}})}})}});
  Value title = Value::record(
      {{"id", "categoryTextSpine"},
       {"align", NUI::Align::BottomRight},
       {"size", Value::list({360, 200})},
       {"spine", Value::record({{"file", "ui/main_screen/build_menu/build_menu_right_text.json"},
                                {"align", NUI::Align::BottomRight},
                                {"tags", Value::record({{"ACTIVE_CATEGORY", text("SHOP_CATEGORY_SHOP", "Shop")}})}})}});
  Value list = Value::record({{"id", "list"},
                              {"type", "List"},
                              {"direction", NUI::Direction::Horizontal},
                              {"flow", NUI::Flow::Right},
                              {"align", NUI::Align::Left}});
  Value scroll = Value::record({{"id", "shopScroll"},
                                {"type", "Scroll"},
                                {"direction", NUI::Direction::Horizontal},
                                {"align", NUI::Align::Bottom},
                                {"pos", Value::list({0, 150})},
                                {"size", Value::list({screenW, 650})},
                                {"children", Value::list({list})}});
  _view = NUI::create(Value::record({{"id", "shop"},
                                     {"flags", NUI::Flags::TouchBlock},
                                     {"size", NUI::ScreenSize()},
                                     {"scaler", NUI::Scaler::UI},
                                     // At equal priority the earlier child takes a touch: the
                                     // corner buttons come before the tab bar they sit on, and
                                     // both before the card scroll.
                                     {"children", Value::list({backdrop, closeArea, close, title, tabBar, scroll})}}));
  auto find = [&](const char* id) { return _view->find(Value(id)).first; };
  _shopSpine = find("shopSpine");
  _closeSpine = find("closeSpine");
  _categoryText = find("categoryTextSpine");
  _scroll = find("shopScroll");
  _list = find("list");
  _layer = _layerOwn;
}

// Binds the touches once, which is enough because the view is never rebuilt. It runs from show and
// not from the constructor, where no shared_ptr owns the object yet and sharedFrom(this) could not
// work. The handlers keep weak pointers, since they live in panels this object owns.
void ShopController::_wire() {
  if (_wired) return;
  _wired = true;
  std::weak_ptr<ShopController> weak = sharedFrom(this);
  if (_shopSpine && _shopSpine->getSpine()) {
    for (const auto& [id, name] : TABS_MAP()) {
      // A copy, because a lambda cannot capture a structured binding before C++20.
      const int tab = id;
      _shopSpine->getSpine()->onTouch("category_" + name, Value(), Value(), [weak, tab](const kelmora::TouchPtr&) {
        if (auto self = weak.lock()) self->_setTab(Value(tab));
        return Value(true);
      });
    }
  }
  if (_closeSpine && _closeSpine->getSpine()) {
    _closeSpine->getSpine()->onTouch("close", Value(), Value(), [weak](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) self->_cancel();
      return Value(true);
    });
  }
  if (auto area = _view->find(Value("close_area")).first) {
    area->onTouch([weak](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) self->_cancel();
      return Value(true);
    });
  }
}

void ShopController::_cancel() {
  // The callback is copied before the call, so it stays alive even if it replaces _onCancel or
  // releases this object while running. hide and _onCardTouch do the same with theirs.
  if (auto cancel = _onCancel) cancel();
}

bool ShopController::isOpen() const { return _view && _view->isShowing(); }

// Opens the shop on the tab it was last closed with, or on Food the first time. The layer passed
// in is not used; the shop draws on the one given to the constructor.
void ShopController::show(const kelmora::platform::gfx::LayerPtr&) {
  _wire();
  // Must come before _setTab, which refuses every change while switching is locked.
  _canSwitchTabs = true;
  // The view has to be up before the tab is filled, because the reveal ends as soon as isOpen is
  // false.
  _view->show(_layerOwn);
  // The startup flag leaves out the tab's own animation, which would compete with "show" on the
  // same skeleton; the callback below plays it instead.
  _setTab(Value(_lastSavedTab.value_or(TABS::Food)), true);
  _setTabIndicators();
  if (auto s = skeletonOf(_shopSpine); s && s->hasAnimation("show")) {
    std::weak_ptr<ShopController> weak = sharedFrom(this);
    s->setAnimation("show", kelmora::spine::SpineObject::SequenceCallback([weak](kelmora::spine::SpineObject& spine, int, int) {
      auto self = weak.lock();
      // The tab is read when the callback runs, so a tab chosen during the opening is the one that
      // gets highlighted.
      if (self && self->_currentTab) {
        const std::string& name = TABS_MAP().at(*self->_currentTab);
        if (spine.hasAnimation(name)) spine.setAnimation(name, false);
      }
      return false;
    }));
  }
}

void ShopController::hide() {
  if (_view) _view->hide();
  if (auto s = skeletonOf(_shopSpine); s && s->hasAnimation("hide")) s->setAnimation("hide", false);
  // Saved before the reset, and just when a tab is open, so a second hide does not wipe the
  // memory.
  if (_currentTab) _lastSavedTab = _currentTab;
  // Without this the next show would ask for the tab already current, and _setTab would return
  // without filling it. A reveal still running finds the shop closed and ends with its event.
  _currentTab.reset();
  _removeTabIndicators();
  if (auto close = _onClose) close();
  kelmora::AudioService::instance().playSound("click");
}

bool ShopController::handleTouch(const kelmora::TouchPtr& touch) { return _view && _view->isShowing() && _view->handleTouch(touch); }

// Rebuilds the open tab in place, for example after a restriction changed. Clearing _currentTab
// gets past the same-tab test in _setTab and also keeps it from playing the click sound.
void ShopController::refresh() {
  if (!isOpen() || !_currentTab) return;
  // A "Get more" opening forbids the player's tab changes, not the rebuild of the tab on screen.
  const int tab = *_currentTab;
  const bool canSwitch = _canSwitchTabs;
  _currentTab.reset();
  _canSwitchTabs = true;
  _setTab(Value(tab));
  _canSwitchTabs = canSwitch;
}

// Limits buying to the listed ids; anything that is not a table lifts the limit. An open shop is
// rebuilt, since cards take their state when they are revealed.
void ShopController::setRestrictedItems(const Value& items) {
  _restrictedItems = items.isTable() ? items : Value();
  refresh();
}

// Takes a pair of building id and number: with 3 as the number, that building can be bought while
// fewer than 3 stand, and no other can. A missing number reads as 0 and allows none. Without an id
// in first place the limit is lifted.
void ShopController::setRestrictedItemToNumBuildings(const Value& cfg) {
  if (cfg.isTable() && cfg[1].isString()) {
    _restrictedToNum = std::make_pair(cfg[1].asString(), cfg[2].asNumber(0));
  } else {
    _restrictedToNum.reset();
  }
  refresh();
}

// --- populating a tab --------------------------------------------------------------------------

void ShopController::_setTab(const Value& tabValue, bool startup) {
  const auto tab = _stringToTabId(tabValue);
  if (!_canSwitchTabs || !tab || tab == _currentTab) return;
  // Silent on opening and on refresh, as both arrive here with no current tab.
  if (_currentTab) kelmora::AudioService::instance().playSound("click");
  const std::string& name = TABS_MAP().at(*tab);
  if (!startup) {
    if (auto s = skeletonOf(_shopSpine); s && s->hasAnimation(name)) s->setAnimation(name, false);
  }
  if (auto s = skeletonOf(_categoryText)) s->setString("ACTIVE_CATEGORY", text(TAB_TITLES[*tab - 1][0], TAB_TITLES[*tab - 1][1]));
  _currentTab = tab;
  // Back to the start, or a short tab opened after a long one could begin scrolled past its cards.
  if (auto scroll = std::dynamic_pointer_cast<kelmora::nui::Scroll>(_scroll)) scroll->scrollTo(0, 0, 0);
  // The panels are destroyed first, then the three containers are empty together; _addCard relies
  // on them staying in step.
  if (_list) _list->destroyAll();
  _cards.clear();
  _elements.clear();
  if (*tab == TABS::Inapps) {
    _populateCredits();
  } else if (*tab == TABS::Crates) {
    _populateCrates();
  } else {
    _populateBuildings(name);
  }
  // The cards start hidden and _reveal shows them in turn.
  for (auto& card : _cards) {
    if (card.panel) card.panel->hide();
  }
  // Raised before the task starts, because _startReveal copies the number. An older task on the
  // same tab sees the difference and stops, so two reveals do not run over the same cards.
  ++_population;
  _startReveal();
}

// True once the buildings on the map reach maximum_buildings: with a maximum of 2 the second one
// closes it. No number means no limit, and without an economy the count is 0.
bool ShopController::_atMaximum(const std::string& id) const {
  const Value maximum = kelmora::config()["buildings"][id]["maximum_buildings"];
  if (!maximum.isNumber()) return false;
  const auto* economy = GameWorld::exists() ? GameWorld::instance().getEconomy() : nullptr;
  return (economy ? economy->getNumTotalOnMapBuildings(id) : 0) >= maximum.asNumber();
}

// Adds what the player can build first and the locked cards after them. An id is left out when
// config has no such building, its tech is missing or its maximum is reached. Without a tech tree
// the tech test is skipped.
void ShopController::_populateBuildings(const std::string& tab) {
  const Value list = kelmora::config()["shop"][tab];
  const auto* tech = techTree();
  for (std::size_t i = 1; i <= list.len(); ++i) {
    const Value id = list[static_cast<int>(i)];
    if (!id.isString() || !kelmora::config()["buildings"][id].isTable()) continue;
    if (tech && !tech->haveTechForBuilding(id.asString())) continue;
    if (_atMaximum(id.asString())) continue;
    _createShopItem(id.asString(), false);
  }
  const Value disabled = kelmora::config()["disabled_shop_items"];
  // Locked cards appear once this quest is completed; before that, buildings without their tech
  // are simply absent.
  if (!kelmora::AchievementService::instance().isQuestCompleted(disabled["disable_after"].asString(""))) return;
  _setupDisabledItems();
  for (const auto& id : _lockedItems[tab]) _createShopItem(id, true);
}

// Collects the buildings that show as locked, for all tabs at once because _isItemAllowed searches
// all of them. Starting from an empty map drops those whose tech has been gained since the last
// time. Without a tech tree nothing is locked.
void ShopController::_setupDisabledItems() {
  _lockedItems.clear();
  const auto* tech = techTree();
  eachEntry(kelmora::config()["disabled_shop_items"]["tiers"], [&](const Value& tab, const Value& groups) {
    if (!tab.isString()) return;
    auto& locked = _lockedItems[tab.asString()];
    std::size_t count = 0;
    for (std::size_t g = 1; g <= groups.len(); ++g) {
      const Value group = groups[static_cast<int>(g)];
      for (std::size_t i = 1; i <= group.len(); ++i) {
        const Value id = group[static_cast<int>(i)];
        if (!id.isString() || (tech && tech->haveTechForBuilding(id.asString()))) continue;
        if (!tech) continue;
        if (++count > group.len()) break;
        locked.push_back(id.asString());
      }
    }
  });
}

// Each rule can refuse on its own: an id locked in any tab, an id missing from the restriction
// list, or the counted restriction. When both restrictions are set, an id has to pass both.
bool ShopController::_isItemAllowed(const std::string& id) const {
  for (const auto& [tab, ids] : _lockedItems) {
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) return false;
  }
  if (_restrictedItems.isTable()) {
    bool listed = false;
    for (std::size_t i = 1; i <= _restrictedItems.len(); ++i) listed = listed || _restrictedItems[static_cast<int>(i)] == Value(id);
    if (!listed) return false;
  }
  if (_restrictedToNum) {
    if (_restrictedToNum->first != id) return false;
    double standing = 0;
    if (GameWorld::exists()) {
      // Counts the Building objects on the map with this id. This is a walk over the map, made for
      // one id at most, since others have returned above.
      for (const auto& object : GameWorld::instance().getMapObjectsOfInstance(Building::staticClass())) {
        if (object && object->getId() == Value(id)) ++standing;
      }
    }
    return standing < _restrictedToNum->second;
  }
  return true;
}

// A card without a panel is dropped whole, so the reveal gets no empty entry to wait for.
void ShopController::_addCard(Card card) {
  if (!card.panel) return;
  if (_list) _list->add(card.panel);
  _elements.push_back(card.panel);
  _cards.push_back(std::move(card));
}

// --- building cards ----------------------------------------------------------------------------

PanelPtr ShopController::_createResourceItem(const Value& texture, const Value& amount, double scale) {
  Value spine = Value::record({{"file", "ui/main_screen/build_menu/build_building_item_resource.json"},
                               {"animations", Value::record({{"show", "show"}, {"hide", "hide"}})},
                               {"tags", Value::record({{"RESOURCE_PRICE", amount.toString()}})}});
  if (texture.isString()) spine.set("attachments", Value::record({{"resource_icon", texture}}));
  if (scale != 1) spine.set("scale", scale);
  return NUI::create(Value::record({{"id", "item"},
                                    {"touchable", false},
                                    {"size", Value::list({155, 100})},
                                    {"priority", 25},
                                    {"pos", Value::list({0, -100})},
                                    {"scaler", NUI::Scaler::UI},
                                    {"spine", spine}}));
}

// Lays the entries out three to a row: 7 entries give rows of 3, 3 and 1. Each is also kept in
// card.prices, because _reveal has to animate them along with the card.
void ShopController::_addPriceRows(Card& card, const std::vector<PanelPtr>& entries, bool numbered) {
  auto vertical = card.panel ? card.panel->find(Value("vertical_list")).first : nullptr;
  PanelPtr row;
  int rows = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // True for the first entry, so row is set before anything is added to it.
    if (i % 3 == 0) {
      row = NUI::create(horizontalList(numbered ? "horizontal_list" + std::to_string(rows++) : std::string("horizontal_list")));
      if (vertical) vertical->add(row);
    }
    row->add(entries[i]);
    card.prices.push_back(entries[i]);
  }
}

// The id tells two uses apart: tab badges carry the tab's number, by which _removeTabIndicators
// finds them, and card badges carry 0.
PanelPtr ShopController::_createNewIndicator(const Value& id, double x, double y, double priority) {
  auto badge = NUI::create(Value::record({{"id", id},
                                          {"touchable", false},
                                          {"scaler", NUI::Scaler::UI},
                                          {"align", NUI::Align::Bottom},
                                          {"size", Value::list({120, 80})},
                                          {"pos", Value::list({x, y})},
                                          {"spine", Value::record({{"file", "ui/main_screen/build_menu/build_building_item_new.json"},
                                                                   {"tags", Value::record({{"NEW", text("NEW_BUILDING", "New")}})}})}}));
  badge->setLocalPriority(priority);
  return badge;
}

// Builds the panel of a building card from its config record and fills in card. The card is not in
// the list yet; _createShopItem adds it afterwards.
PanelPtr ShopController::_createShopItemUI(const std::string& id, bool locked, Card& card) {
  const Value record = kelmora::config()["buildings"][id];
  const auto* economy = GameWorld::exists() ? GameWorld::instance().getEconomy() : nullptr;
  const std::string type = record["type"].asString("");
  const double energy = record["energy"].asNumber(0);
  Value tags = Value::record({{"ITEM_NAME", plainText(record["name"])},
                              {"ITEM_DESC", plainText(record["description"])},
                              {"ENERGY_NUMBER", signedNumber("SHOP_ITEM_ENERGY", "${energy}", "energy", energy)},
                              {"OXYGEN_NUMBER", type == "oxygenplant" ? Value(signedNumber("SHOP_ITEM_OXYGEN", "${oxygen}", "oxygen",
                                                                                           record["oxygen"].asNumber(0)))
                                                                      : Value("")},
                              {"PRICE", ""},
                              {"RESOURCE_PRICE", ""}});
  Value attachments = Value::table();
  // The picture shows the first output of the building's first buffer, lists counting from 1. A
  // building without buffers gets a blank label.
  const Value product = firstKey(record["buffers"][1]["output"]);
  if (record["buffers"][1].isTable()) {
    tags.set("IS_PRODUCED", text("PRODUCES", "Produces"));
    if (product.isString()) attachments.set("produced_resourse_icon", Item::record(product.asString())["texture"]);
  } else {
    tags.set("IS_PRODUCED", "");
  }
  // For the three road ids the building count is replaced by the count of road pieces on the map.
  double count = economy ? economy->getNumCurrentBuildings(id) : 0;
  if (isRoadCountId(id)) count = economy ? economy->getNumTotalOnMapRoads(id) : 0;
  tags.set("BUILDING_NUMBER", kelmora::formatNumber(count));
  tags.set("UNLOCK_DESC", record["mine"].truthy()
                              ? text("UNLOCK_SHOP_ITEM_DESC_MINE", "Uncover the location for this mine with Logistics center to unlock")
                              : text("UNLOCK_SHOP_ITEM_DESC_GENERAL", "Progress through missions to unlock this building"));
  Value spine = Value::record({{"file", CARD},
                               {"animations", Value::record({{"show", "show"}, {"hide", "hide"}})},
                               {"tags", tags},
                               {"attachments", attachments},
                               {"touch", Value::record({{"background", Value::record({{"sound", "click"}})}})}});
  Value icon;
  if (type == "road") {
    const Value size = kelmora::config()["roads"]["size"];
    icon = Value::record({{"id", "spine_icon"},
                          {"priority", 25},
                          {"size", size.isTable() ? size : Value::list({200, 200})},
                          {"image", record["icon"]}});
  } else {
    icon = IconLoader().getBuildingIcon(Value(id), Value(), 2500, Value::list({300, 450}), 0.5);
  }
  // The picture sits on the card's icon slot, and the card's own region takes its touches.
  icon.set("touchable", false);
  icon.set("pos", Value::list({0, 120}));
  auto panel = NUI::create(Value::record({{"id", id},
                                          {"size", Value::list({540, 630})},
                                          {"scaler", NUI::Scaler::UI},
                                          {"flags", NUI::Flags::GlobalIndex},
                                          {"spine", spine},
                                          {"children", Value::list({verticalList(), icon})}}));
  card.panel = panel;
  card.id = id;
  card.locked = locked;
  // The skeleton is tested because a road's spine_icon is a plain image.
  if (record["shop_animation"].truthy()) {
    if (auto s = skeletonOf(panel->find(Value("spine_icon")).first); s && s->hasAnimation("shop")) s->setAnimation("shop");
  }
  // Runs on track 3, apart from the card's idle on track 1 and the unlock hint on track 2, so none
  // of them replaces another.
  if (type == "oxygenplant") {
    if (auto s = skeletonOf(panel); s && s->hasAnimation("idle_oxygen_building_switch")) s->setAnimation("idle_oxygen_building_switch", true, 3);
  }
  std::vector<PanelPtr> prices;
  const Value cost = colony::BuildingUtil::getBuildingCost(id, true);
  const Value perCells = record["materials_per_cells"];
  eachEntry(cost, [&](const Value& item, const Value& amount) {
    if (!item.isString()) return;
    // A road shows its material per cell instead of the building cost, while the cost still
    // decides which materials are listed.
    prices.push_back(_createResourceItem(Item::record(item.asString())["texture"], type == "road" ? perCells : amount));
  });
  _addPriceRows(card, prices);
  const auto& player = GameWorld::exists() ? GameWorld::instance().getPlayer() : nullptr;
  // Marks an unlocked building the player has not looked at yet; _onCardTouch records it as seen.
  if (!locked && type != "parts" && type != "resource" && player && !player->hasSeenBuilding(id)) panel->add(_createNewIndicator(Value(0)));
  std::weak_ptr<ShopController> weak = sharedFrom(this);
  // The handler is stored in this panel's own spine, so a shared pointer to the panel would keep
  // it alive for good.
  std::weak_ptr<kelmora::nui::Panel> weakPanel = panel;
  if (panel->getSpine()) {
    panel->getSpine()->onTouch("background", Value(), Value(), [weak, weakPanel, id, locked](const kelmora::TouchPtr&) {
      auto self = weak.lock();
      return Value(self && self->_onCardTouch(id, locked, weakPanel.lock()));
    });
  }
  return panel;
}

void ShopController::_createShopItem(const std::string& id, bool locked) {
  Card card;
  _createShopItemUI(id, locked, card);
  _addCard(std::move(card));
}

// Starts buying a building, or explains why its limit stops it. The result is what the touch
// handler returns, so false means the card did not take the touch.
bool ShopController::_onCardTouch(const std::string& id, bool locked, const PanelPtr& panel) {
  // Asked again although _populateBuildings left such cards out, as the limit may have been
  // reached while the tab was on screen.
  if (_atMaximum(id)) {
    std::make_shared<Popup>(kelmora::_T("BUILDING_LIMIT_REACHED", "Building limit reached"),
                            kelmora::_T("BUILDING_LIMIT_REACHED_CONTENT",
                                        "Can't construct any more buildings of this type as the limit has been reached."),
                            std::vector<Popup::Button>{{"ok", Popup::Style::GREEN, kelmora::_T("OK", "OK"), {}}})
        ->show();
    return true;
  }
  auto s = skeletonOf(panel);
  // Track 1 plays "idle" once _reveal has shown an allowed card. A card still appearing, or a
  // restricted one on "idle_disabled", fails here, so this animation name also enforces the
  // restrictions and must match the one in _reveal.
  if (locked || !_onBuy || !s || s->getCurrentAnimation(1) != "idle") return false;
  if (GameWorld::exists() && GameWorld::instance().getPlayer()) GameWorld::instance().getPlayer()->seenBuilding(id);
  kelmora::Events::instance().fire(START_BUYING_EVENT, {Value(id)});
  if (auto buy = _onBuy) buy(id);
  return true;
}

// --- tab badges --------------------------------------------------------------------------------

void ShopController::_setTabIndicators() {
  const auto& player = GameWorld::exists() ? GameWorld::instance().getPlayer() : nullptr;
  const auto* tech = techTree();
  if (!player) return;
  for (int tab = TABS::Food; tab <= TABS::Residences; ++tab) {
    const Value list = kelmora::config()["shop"][TABS_MAP().at(tab)];
    for (std::size_t i = 1; i <= list.len(); ++i) {
      const Value id = list[static_cast<int>(i)];
      if (!id.isString() || (tech && !tech->haveTechForBuilding(id.asString())) || player->hasSeenBuilding(id.asString())) continue;
      // The badges stand 250 apart: tab id 1 gives -500, id 3 gives 0 and id 4 gives 250. The
      // raised priority puts them above the view's own.
      _view->add(_createNewIndicator(Value(tab), -500 + 250.0 * (tab - 1), 120, _view->getPriority() + 10));
      // One unseen building is enough; going on would stack badges on the same spot.
      break;
    }
  }
}

void ShopController::_removeTabIndicators() {
  if (!_view) return;
  // Gathered first and removed after, because removing a child while walking the child list would
  // upset the loop. The other children have text ids and are passed over.
  std::vector<PanelPtr> badges;
  for (const auto& child : _view->getChildren()) {
    if (child && child->getId().isNumber() && TABS_MAP().count(child->getId().asInt(0))) badges.push_back(child);
  }
  for (const auto& badge : badges) {
    _view->remove(badge);
    badge->destroy();
  }
}

// --- the reveal --------------------------------------------------------------------------------

void ShopController::_reveal(Card& card) {
  auto s = skeletonOf(card.panel);
  card.allowed = card.locked || _currentTab == TABS::Inapps || _isItemAllowed(card.id);
  if (card.locked) card.allowed = false;
  if (s) {
    using SpineObject = kelmora::spine::SpineObject;
    if (!card.allowed) {
      s->lock(true);
      // The callback works on the skeleton it is handed and captures nothing, because the card may
      // be gone by then if the tab changed.
      s->setAnimation("show_disabled", SpineObject::SequenceCallback([](SpineObject& k, int, int) {
        k.setAnimation("idle_disabled", true, 1);
        return false;
      }));
      if (card.locked && s->hasAnimation("unlock_information_on")) s->setAnimation("unlock_information_on", true, 2);
    } else {
      s->setAnimation("show", SpineObject::SequenceCallback([](SpineObject& k, int, int) {
        k.setAnimation("idle", true, 1);
        return false;
      }));
    }
  }
  // The price entries have skeletons of their own and would not follow the card's animation.
  for (const auto& price : card.prices) play(price, card.allowed ? "show" : "show_disabled", false);
  if (card.panel) card.panel->show(_layerOwn);
}

// Starts the task that reveals the cards of the population just made. It works from clock time and
// not from frames: card k, counted from 0, is due k + 1 pauses after the start.
void ShopController::_startReveal() {
  const int population = _population;
  const std::optional<int> tab = _currentTab;
  const double start = kelmora::Engine::get().simTime();
  std::weak_ptr<ShopController> weak = sharedFrom(this);
  _revealTask = kelmora::Engine::startTask(
      [weak, population, tab, start] {
        std::size_t k = 0;
        for (;;) {
          {
            // The strong pointer lives in this inner block, so it is released before the yield and
            // the task does not keep a closed shop alive between turns.
            auto self = weak.lock();
            if (!self) return;
            // Another tab ends this reveal silently; a newer population of this tab, or the
            // shop closing, ends it with the report.
            if (self->_currentTab && self->_currentTab != tab) return;
            bool done = self->_population != population || !self->isOpen();
            // A loop, so a slow frame catches up: one that lasts three pauses reveals three cards.
            // The tiny addition keeps rounding from delaying a card that is due exactly now.
            while (!done && k < self->_cards.size() &&
                   kelmora::Engine::get().simTime() + 1e-9 >= start + (k + 1) * PAUSE_BETWEEN_ELEMENTS) {
              self->_reveal(self->_cards[k]);
              ++k;
            }
            // A tab without cards gets here on the first turn, so listeners receive the event for
            // it too.
            if (done || k >= self->_cards.size()) {
              kelmora::Events::instance().fire(EVENTS::ALL_ITEMS_LOADED);
              return;
            }
          }
          if (!kelmora::Scheduler::yield()) return;
        }
      },
      "korvane.ui.hud.shop.ShopController.reveal");
}

}  // namespace korvane
