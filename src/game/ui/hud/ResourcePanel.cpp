/*
 * Shows the colony's stock as a grid narrowed by filter words, categories and hide flags, and lets
 * a touch either open an item card or pick an item. showResourcePanel builds the view and must
 * come before show, which does nothing without one. The panel and its adapter share one list of
 * item ids: filter rewrites it in place, and _fillPanel then tells the adapter. update keeps the
 * visible counts and the header current. A set callback switches the touch handlers from cards to
 * picking until hidePanelView empties it.
 */
#include "game/ui/hud/ResourcePanel.h"

#include <algorithm>
#include <cmath>

#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/core/items/Item.h"
#include "game/buildings/Warehouse.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/panels/List.h"
#include "kelmora/ui/nui/panels/ListView.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/foundation/system/System.h"
#include "kelmora/render/system/Unpacker.h"
#include "platform/core/Assert.h"
#include "platform/core/Switches.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/hud/ResourceController.h"
#include "game/ui/hud/UIHelper.h"
#include "game/ui/popup/CheatPanel.h"

namespace korvane {

namespace {

using kelmora::Value;
using kelmora::nui::NUI;
using kelmora::nui::PanelPtr;
using kelmora::spine::SpineObject;


constexpr const char* FILTERS_SKELETON = "ui/main_screen/resource_panel_filters.json";
constexpr const char* HEADER_SKELETON = "ui/main_screen/resource_panel_bg_text.json";
constexpr const char* BACKGROUND_IMAGE = "ui/main_screen/top_hud/resources/resources_submenu_tiled_bg.png";

bool listHolds(const Value& list, const std::string& word) {
  if (!list.isTable()) return false;
  for (std::size_t i = 1; i <= list.len(); ++i) {
    if (list[int(i)].isString() && list[int(i)].asString() == word) return true;
  }
  return false;
}

}  // namespace

ResourcePanel::ResourcePanel(PanelPtr container, std::shared_ptr<CheatPanel> cheats) : _container(std::move(container)) {
  // Without the switch _cheatPanel stays null, and the null checks in _fillPanel and onDown then
  // skip the cheat paths.
  if (kelmora::Switches::isSet("_CHEATS")) _cheatPanel = std::move(cheats);
  for (const char* word : FILTERS) _filters[word] = true;
}

bool ResourcePanel::isFilterOn(const std::string& word) const {
  auto it = _filters.find(word);
  return it != _filters.end() && it->second;
}

std::shared_ptr<SpineObject> ResourcePanel::getHeader() const { return UIHelper::skeletonOf(_header); }

std::shared_ptr<SpineObject> ResourcePanel::getFilters() const {
  return _view ? UIHelper::skeletonOf(_view->find(Value("filters")).first) : nullptr;
}

PanelPtr ResourcePanel::getGrid() const { return _view ? _view->find(Value("item_grid")).first : nullptr; }

void ResourcePanel::_createPanelLayout() {
  const double m = kelmora::Unpacker::instance().multiplier(Value(NUI::Scaler::UI));
  const double screenHeight = kelmora::System::instance().getScreenSize().height;
  // The height is written in "ui" units, as the scaler multiplies it back.
  const double height = (m > 0 ? screenHeight / m : screenHeight) - 100;
  Value clicks = Value::table();
  // The names built here, such as food_click, must match the ones showResourcePanel binds its
  // handlers to.
  for (const char* word : FILTERS) clicks.set(std::string(word) + "_click", Value::record({{"sound", "click"}}));
  Value filters = Value::record(
      {{"id", "filters"},
       {"align", NUI::Align::Left},
       {"size", Value::list({150, 600})},
       {"spine", Value::record({{"file", FILTERS_SKELETON},
                                {"flags", int(SpineObject::DefaultShow | SpineObject::ShowOnce)},
                                // All four words light up at once, one track each.
                                {"animations", Value::record({{"show", Value::list({"mining_on", "food_on", "electricity_on",
                                                                                   "collectibles_on"})}})},
                                {"touch", clicks}})}});
  Value header = Value::record(
      {{"id", "header"},
       {"size", Value::list({800, 120})},
       {"spine", Value::record(
                     {{"file", HEADER_SKELETON},
                      {"flags", int(SpineObject::DefaultShow | SpineObject::ShowOnce)},
                      {"animations", Value::record({{"show", "appear"}})},
                      {"tags", Value::record({{"RESOURCES_COUNT", Value::record({{"string", "0/0"}})},
                                              {"RESOURCES_SUBMENU_TITLE",
                                               Value::record({{"string", kelmora::_T("RESOURCE_VIEW_STOCK", "Your Stock")}})}})}})}});
  Value grid = Value::record({{"id", "item_grid"},
                              {"type", "GridView"},
                              {"columns", 5},
                              {"rows", kelmora::nui::Grid::InfiniteRows},
                              {"flow", NUI::Flow::DownRight},
                              {"align", NUI::Align::Top},
                              {"adapter", Value(std::static_pointer_cast<kelmora::nui::Adapter>(_adapter))}});
  Value list = Value::record({{"type", "List"},
                              {"flow", NUI::Flow::Down},
                              {"gap", 10},
                              {"align", NUI::Align::Top},
                              {"children", Value::list({header, grid})}});
  Value scroll = Value::record({{"id", "container"},
                                {"type", "Scroll"},
                                {"direction", NUI::Direction::Vertical},
                                {"clipping", true},
                                {"align", NUI::Align::Right},
                                {"size", Value::list({800, height})},
                                {"children", Value::list({list})}});
  _view = NUI::create(Value::record({{"id", "background"},
                                     {"align", NUI::Align::BottomRight},
                                     {"scaler", NUI::Scaler::UI},
                                     {"size", Value::list({950, height})},
                                     {"flags", NUI::Flags::TouchBlock},
                                     {"image", BACKGROUND_IMAGE},
                                     {"children", Value::list({filters, scroll})}}));
  _header = _view->find(Value("header")).first;
}

void ResourcePanel::showResourcePanel(const kelmora::platform::gfx::LayerPtr& layer, SelectionCallback selectionCallback,
                                      const Value& ignoreList) {
  // While a view exists a further call changes nothing, so a new callback or ignore list is taken
  // up only after hidePanelView.
  if (_view) return;
  _ignore = ignoreList;
  _callback = std::move(selectionCallback);
  _layer = layer;
  // The panel owns the adapter, so the adapter gets a weak pointer back; a strong one would keep
  // both alive.
  std::weak_ptr<ResourceGridAdapter::Owner> owner = std::static_pointer_cast<ResourceGridAdapter::Owner>(sharedFrom(this));
  _adapter = std::make_shared<ResourceGridAdapter>(owner, _list);
  // The layout puts the adapter into the grid's record, so the adapter has to be made first. The
  // fill comes after, as its change report is meant for the finished grid.
  _createPanelLayout();
  _fillPanel();
  if (auto filters = _view->find(Value("filters")).first; filters && filters->getSpine()) {
    std::weak_ptr<ResourcePanel> weak = sharedFrom(this);
    for (const char* word : FILTERS) {
      const std::string w = word;
      filters->getSpine()->onTouch(w + "_click", Value(), Value(), [weak, w](const kelmora::TouchPtr&) {
        if (auto self = weak.lock()) self->toggleFilter(w);
        return Value(true);
      });
    }
  }
  if (_container) {
    _container->add(_view);
  } else if (_layer) {
    _view->show(_layer);
  }
  if (GameWorld::exists()) GameWorld::instance().addUIObject(sharedFrom(this));
  // Passing exactly 1 fills in the header at once instead of leaving it at 0/0 until the next such
  // step.
  update(1);
}

void ResourcePanel::closeCard() {
  if (!_identityCard) return;
  // The member is emptied before the card is hidden and destroyed, so a call back into closeCard
  // meanwhile finds no card and returns.
  auto card = std::move(_identityCard);
  _identityCard.reset();
  card->hide();
  card->destroy();
}

// The filters and the two hide flags keep their settings for the next build, while the layer and
// the ignore list are overwritten by it. With _callback empty, isPicker answers false again.
void ResourcePanel::hidePanelView() {
  if (GameWorld::exists()) GameWorld::instance().removeUIObject(sharedFrom(this));
  closeCard();
  if (_view) {
    if (_container) _container->remove(_view);
    _view->hide();
    _view->destroy();
  }
  _view.reset();
  _header.reset();
  _adapter.reset();
  _callback = {};
  _list->clear();
}

void ResourcePanel::show(const kelmora::platform::gfx::LayerPtr& layer) {
  if (!_view) return;
  _view->show(layer ? layer : _layer);
  if (GameWorld::exists()) {
    GameWorld::instance().removeUIObject(sharedFrom(this));
    GameWorld::instance().addUIObject(sharedFrom(this));
  }
}

void ResourcePanel::hide() {
  if (GameWorld::exists()) GameWorld::instance().removeUIObject(sharedFrom(this));
  closeCard();
  if (_view) _view->hide();
}

// filter reads the keys alone, so the counts stored here do not decide what is listed. With item
// duping on, the candidates are the string keys of the whole catalogue, even items with no stock.
// Otherwise they are what the economy reports, and without an economy the list ends up empty.
void ResourcePanel::_fillPanel() {
  auto* economy = EconomyData::current();
  Value candidates = Value::table();
  if (_cheatPanel && _cheatPanel->isItemDupingEnabled()) {
    Value catalogue = kelmora::config()["items"];
    if (auto* t = catalogue.tablePtr()) {
      t->forEach([&](const Value& key, const Value&) {
        if (key.isString()) candidates.set(key, economy ? economy->getNumItems(key.asString()) : 0);
      });
    }
  } else if (economy) {
    candidates = economy->getAllItemsCounts();
  }
  filter(candidates);
  if (_adapter) _adapter->_reportChange();
}

void ResourcePanel::filter(const Value& items) {
  // Emptied in place and not replaced, because the adapter reads the same vector through its own
  // shared pointer.
  _list->clear();
  // With no filter on, the word test is skipped and items without filter words pass too. With some
  // on, one match is enough: if just food is on, an item marked food and mining stays and one
  // marked mining alone goes. Even with all four on, an item that has none of these words is
  // dropped.
  const bool anyOn = std::any_of(_filters.begin(), _filters.end(), [](const auto& f) { return f.second; });
  auto* economy = EconomyData::current();
  auto* table = items.tablePtr();
  if (!table) return;
  table->forEach([&](const Value& key, const Value&) {
    if (!key.isString()) return;
    const std::string item = key.asString();
    const Value record = Item::record(item);
    if (anyOn) {
      const Value words = record["filter"];
      bool keep = false;
      for (const char* word : FILTERS) {
        if (isFilterOn(word) && words.isTable() && words[word].truthy()) keep = true;
      }
      if (!keep) return;
    }
    const std::string category = record["category"].asString("");
    if (listHolds(_ignore, category)) return;
    // Under this flag an item needs a count above 0; without an economy there is no count to
    // check, so every item is left out.
    if (_hideZeroItems && (!economy || economy->getItemCount(item) <= 0)) return;
    // Besides the categories, space_food is turned away by its own name, whatever its category.
    if (_hideNotSellableItems && (category == "special" || category == "transport" ||
                                  category == Item::COLLECTABLE_TYPE || category == "global" || item == "space_food"))
      return;
    _list->push_back(item);
  });
}

void ResourcePanel::toggleFilter(const std::string& word) {
  auto it = _filters.find(word);
  if (it == _filters.end()) return;
  it->second = !it->second;
  // The state has already flipped, so turning food off plays food_off. The list is refilled even
  // if the skeleton is absent.
  if (auto s = getFilters()) s->setAnimation(word + (it->second ? "_on" : "_off"), false, 1);
  _fillPanel();
}

void ResourcePanel::onDown(const kelmora::TouchPtr& touch, const std::string& item, const PanelPtr& cell) {
  if (isPicker()) return;
  if (_cheatPanel && _cheatPanel->isItemDupingEnabled()) _cheatPanel->tryDupeItem(item);
  Value connections;
  if (GameWorld::exists()) {
    auto hud = GameWorld::instance().getHudController();
    // The item graph belongs to the bar and is reached through the world and its HUD. If a link is
    // missing, connections stays nil and the card is still requested.
    if (auto bar = hud ? hud->getResourceController() : nullptr) connections = bar->getItemConnections(item);
  }
  if (auto* economy = EconomyData::current()) economy->recalculateItems();
  std::optional<kelmora::TouchPoint> at;
  if (touch) at = touch->getScreenPosition();
  auto card = UIHelper::instance().createItemCard(item, CARD_OFFSET, connections, at);
  if (!card) return;
  card->show(_layer);
  // The card rides on the cell, so it moves with the grid.
  if (cell && cell->getProp()) card->setPropParent(cell->getProp());
  // The former card goes once its successor exists, so _identityCard holds at most one. If no card
  // was created, the return above has left the former one in place.
  closeCard();
  _identityCard = card;
}

void ResourcePanel::onUp(const kelmora::TouchPtr&, const std::string& item, const PanelPtr& cell) {
  if (isPicker()) {
    // The callback may take the panel down.
    auto callback = _callback;
    // hidePanelView empties _callback, so the local copy keeps the function alive until it
    // returns.
    callback(item, cell);
    return;
  }
  closeCard();
}

void ResourcePanel::onCancel(const kelmora::TouchPtr&, const std::string&, const PanelPtr&) {
  if (!isPicker()) closeCard();
}

void ResourcePanel::update(double deltaTime) {
  if (!_adapter || !_view) return;
  auto grid = std::dynamic_pointer_cast<kelmora::nui::ListView>(getGrid());
  if (!grid) {
    KEL_ASSERT(false, "a stock panel without its grid");
    return;
  }
  auto* economy = EconomyData::current();
  const auto [first, last] = grid->getRangeOfVisibleIndexes();
  // Tested before the casts, because turning infinity or NaN into an int is undefined.
  if (std::isfinite(first) && std::isfinite(last)) {
    for (int i = int(first); i <= int(last); ++i) {
      // The range is not relied on to fit the list: with 7 items, indexes 0 and 8 are skipped, and
      // 7 reads element 6.
      if (i < 1 || i > int(_list->size())) continue;
      if (auto cell = grid->getChild(i)) {
        ResourceGridAdapter::updateCount(cell, economy ? std::optional<double>(economy->getNumItems((*_list)[i - 1]))
                                                       : std::nullopt);
      }
    }
  }
  // The comparison is exact, so a step of 0.016 or 1.001 stops here, which spares the walk over
  // the map's objects.
  if (deltaTime != 1 || !_header) return;
  long long current = 0, total = 0;
  if (GameWorld::exists()) {
    for (const auto& object : GameWorld::instance().getMapObjects()) {
      auto* centre = dynamic_cast<const LogisticsCenter*>(object.get());
      if (!centre) continue;
      const auto [capacity, present] = centre->getCurrentAndTotalStorage();
      total += capacity;
      current += present;
    }
  }
  // A current of 30 and a total of 120 give 0.25. A total of 0 gives 0 without dividing, and the
  // clamp holds an overfull store at 1.
  const double fill = total > 0 ? std::clamp(double(current) / double(total), 0.0, 1.0) : 0;
  if (auto s = getHeader()) {
    // The progress animation serves as a gauge: it is started on track 2 if it isn't already
    // there, then its time is forced to the fill, between 0 and 1.
    if (s->getCurrentAnimation(2) != "progress") s->setAnimation("progress", false, 2);
    s->setForcedTime(2, fill, true);
    s->setString("RESOURCES_COUNT", Value(std::to_string(current) + "/" + std::to_string(total)));
  }
}

}  // namespace korvane
