/*
 * Runs the space port, the ship hovering over it and the two expansions that turn inputs into
 * fusion cells or space food. Of its expansions the port saves only the anchor cells and looks the
 * buildings up again in onDeserialized. An expansion writes the recipe of its level into its
 * catalogue record, and its buffers are then built from that record, so applyRecipe has to come
 * first. A finished unit goes through _createOutputItem into the player's store. The store's count
 * event reaches handleEvent, which moves the gauge and switches the expansion off or on at the
 * cap.
 */
#include "game/colony/buildings/SpacePort.h"

#include <algorithm>
#include <cmath>

#include "game/core/GameWorld.h"
#include "game/core/GameEvents.h"
#include "game/core/Player.h"
#include "game/core/ShipInfoHolder.h"
#include "game/core/SpaceStuffProgressBar.h"
#include "game/core/UiHooks.h"
#include "game/core/items/Item.h"
#include "game/core/items/SlotDisplay.h"
#include "game/colony/MapController.h"
#include "game/colony/buildings/ExtendableBuilding.h"
#include "game/colony/buildings/StoryBuildings.h"
#include "game/colony/manipulators/BuildingSelector.h"
#include "game/colony/objects/StoryShips.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/map/Map.h"

namespace korvane::colony {

using kelmora::MapPair;
using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.map.buildings.Shipyard");
kelmora::LoggerHandle expansionLog("korvane.game.map.buildings.PortExpansion");

constexpr const char* CAN_REPAIR_SHIP = "can_repair_ship";

std::shared_ptr<BuildingSelector> selector() {
  const auto& controller = GameWorld::instance().getMapController();
  return controller ? controller->getBuildingSelector() : nullptr;
}

Player* player() { return GameWorld::instance().getPlayer().get(); }

// "2 Cables" / "1 Part": the count, a space and the item's singular or plural name.
std::string itemText(const std::string& type, double count) {
  const Value item = kelmora::config()["items"][type];
  // Exactly 1 takes the singular, so 0 and 1.5 take the plural. An item without a configured name
  // shows its type.
  const Value name = item[count == 1 ? "singular" : "plural"];
  // A shipped name is a localised text; a plain string is taken as it is.
  return kelmora::formatNumber(count) + " " + (name.isNil() ? type : catalogueText(name));
}

// Puts the separator only between entries: 2 cables and 1 part with a comma and a space give "2
// Cables, 1 Part". Anything but a table gives an empty text.
std::string itemList(const Value& amounts, const char* separator) {
  std::string out;
  if (const auto* t = amounts.tablePtr()) {
    t->forEach([&](const Value& type, const Value& count) {
      if (!out.empty()) out += separator;
      out += itemText(type.toString(), count.asNumber(0));
    });
  }
  return out;
}

void showMessage(kelmora::LocalizedStringPtr title, kelmora::LocalizedStringPtr text, bool closeControl) {
  if (const auto& show = UiHooks::get().showMessage) show(std::move(title), std::move(text), "GREEN", closeControl);
}
}  // namespace

// --- The port.

void Shipyard::loadConfig(const Value& id, const Value& record, int variation, int rotation) {
  BuildingOf::loadConfig(id, record, variation, rotation);
  _extensions.clear();
  _extensionPositions.clear();
  _extensionDistance = record["extension_distance"].asInt(0);
  // Both flags are tested because handleEvent clears only _listening: after the started event
  // _fake is still true, and a repeated load does not subscribe again.
  if (!_listening && !_fake) {
    registerFake(true);
    _listening = true;
    kelmora::Events::instance().addEventHandler(std::dynamic_pointer_cast<kelmora::EventHandler>(self()));
  }
}

void Shipyard::registerFake(bool on) {
  if (on == _fake) return;
  _fake = on;
  auto s = selector();
  if (!s) return;
  if (on) {
    s->addFakeObject(self());
  } else {
    s->removeFakeObject(self());
  }
}

void Shipyard::initializeAfterConstruction(const Value& constructionData, const Value& accessCells) {
  BuildingOf::initializeAfterConstruction(constructionData, accessCells);
  if (const auto& removeWreck = UiHooks::get().removeWreckedShip) removeWreck();
  // A hangar still in its repair state answers this event by playing its finished-port animation.
  kelmora::Events::instance().fire(EVENTS::Show);
}

void Shipyard::link(const std::shared_ptr<korvane::Building>& extension) {
  if (auto* factory = dynamic_cast<FusionCellFactory*>(extension.get())) factory->setOwner(self());
}

void Shipyard::addExtension(const std::shared_ptr<korvane::Building>& extension) {
  if (!extension) return;
  // The two lists run in parallel: a cell belongs to the expansion at the same index. The cells
  // are what serialize writes.
  _extensionPositions.push_back(extension->getCellPos());
  _extensions.push_back(extension);
  link(extension);
}

void Shipyard::addHoveringShip() {
  Player* p = player();
  if (_hoveringShip || !p || !p->getPermanentTrigger(CAN_REPAIR_SHIP).truthy()) return;
  auto& game = GameWorld::instance();
  auto port = std::dynamic_pointer_cast<kelmora::GameObject>(game.getMapObjectById(Value(ID)));
  if (!port) port = std::dynamic_pointer_cast<kelmora::GameObject>(self());
  _hoveringShip = HoveringShip::create(StoryShip::mapLayer());
  _hoveringShip->hoverWithShadow();
  kelmora::platform::gfx::PropPtr main = port->getPropByName("main_prop");
  if (!main) main = port->prop;
  if (_hoveringShip->prop && main) {
    // As a child of the main prop the ship follows the port, and its offset counts from that prop,
    // not from the map.
    _hoveringShip->prop->setParent(main);
    _hoveringShip->prop->setLoc(SHIP_OFFSET_X, SHIP_OFFSET_Y);
  }
}

void Shipyard::handleEvent(const std::string& event, const kelmora::Args&) {
  if (!_listening || event != kelmora::AchievementService::EVENTS::Started) return;
  auto& game = GameWorld::instance();
  // A standing hangar fires this event itself when its animation ends; with none on the map the
  // port fires it in its place.
  if (game.getMapObjectsOfInstance(Hangar::staticClass()).empty()) {
    kelmora::Events::instance().fire(Hangar::EVENT_HANGAR_ANIMATION_ENDED);
  }
  _listening = false;
  kelmora::Events::instance().removeEventHandler(this);
}

Value Shipyard::serialize() {
  Value out = Value::table();
  out.set("building", BuildingOf::serialize());
  if (!_extensionPositions.empty()) out.set("extensions", extensionCellsRecord(_extensionPositions));
  out.set("constructing", _isConstructingExtension);
  return out;
}

void Shipyard::deserialize(const Value& data, const Value& parent) {
  BuildingOf::deserialize(data["building"].isTable() ? data["building"] : data, parent);
  if (isDestroyed()) return;
  // loadConfig empties this list, so the cells are read after the base load. They stay bare cells
  // until onDeserialized looks up the buildings.
  _extensionPositions = readExtensionCells(data["extensions"], getId());
  _isConstructingExtension = data["constructing"].asBool();
}

void Shipyard::onDeserialized() {
  BuildingOf::onDeserialized();
  if (isDestroyed()) return;
  kelmora::Map* map = colonyMap();
  std::vector<MapPair> saved;
  // addExtension appends to _extensionPositions, so the saved cells are moved out first; walking
  // the member itself would invalidate the loop's iterators.
  saved.swap(_extensionPositions);
  _extensions.clear();
  for (const MapPair& cell : saved) {
    auto extension = map ? std::dynamic_pointer_cast<korvane::Building>(map->getObjectOnCell(cell)) : nullptr;
    if (!extension) {
      log->info("No expansion stands on", cell.x, cell.y, "any more; it is left out");
      continue;
    }
    addExtension(extension);
  }
  addHoveringShip();
  kelmora::Events::instance().fire(EVENTS::Show);
}

void Shipyard::destroy() {
  if (isDestroyed()) return;
  registerFake(false);
  if (_hoveringShip) {
    _hoveringShip->destroy();
    _hoveringShip.reset();
  }
  BuildingOf::destroy();
  _listening = false;
  kelmora::Events::instance().removeEventHandler(this);
}

// --- The expansions.

PortExpansion::PortExpansion(kelmora::platform::gfx::LayerPtr layer, std::shared_ptr<TaskQueue> taskQueue, std::string type)
    : ProductionBuilding(layer, std::move(taskQueue)), _type(std::move(type)) {
  _progressIndicator = std::make_shared<SpaceStuffProgressBar>(layer);
  _progressIndicator->initialize();
}

void PortExpansion::loadConfig(const Value& id, const Value& record, int variation, int rotation) {
  _recipes = record["recipes"].isTable() ? record["recipes"] : Value::table();
  // A load's recipe goes into the record before the production load reads it.
  if (_savedRecipeLevel) {
    // Saved level 7 with 4 recipes becomes 4. With no recipes the inner bound keeps the level at
    // 1.
    _rLevel = std::min(*_savedRecipeLevel, std::max(1, static_cast<int>(_recipes.len())));
    if (_rLevel < *_savedRecipeLevel) {
      expansionLog->info("The saved recipe level", *_savedRecipeLevel, "of", _type, "is beyond its", _recipes.len(),
                         "recipes; the last applies");
    }
    _savedRecipeLevel.reset();
    applyRecipe(_rLevel, record);
  }
  ProductionBuilding::loadConfig(id, record, variation, rotation);
  if (!_listening) {
    _listening = true;
    kelmora::Events::instance().addEventHandler(std::dynamic_pointer_cast<kelmora::EventHandler>(self()));
    _updateGauge();
  }
}

// Walks the whole list and keeps the last match, so a later entry wins even in an unsorted list:
// with requirements 1, 3 and 5, ship level 4 gives 2; with 1, 5 and 3 it gives 3. An entry without
// a numeric requirement is passed over.
int PortExpansion::recipeLevelFor(double shipLevel) const {
  int level = 1;
  const auto count = static_cast<int>(_recipes.len());
  for (int i = 1; i <= count; ++i) {
    const Value required = _recipes[i]["requirement_level"];
    if (required.isNumber() && required.asNumber() <= shipLevel) level = i;
  }
  return level;
}

// The record arrives as a copied handle, and the method relies on such copies sharing one table,
// so that the caller's record changes too. A level with no recipe leaves everything as it was; a
// recipe that lacks one of its tables empties the matching input instead of keeping the old one.
void PortExpansion::applyRecipe(int level, Value record) {
  const Value recipe = _recipes[level];
  if (!recipe.isTable() || !record.isTable()) return;
  const Value inputs = recipe["inputs"].isTable() ? recipe["inputs"] : Value::table();
  const Value total = recipe["total_input"].isTable() ? recipe["total_input"] : Value::table();
  Value first = record["buffers"][1];
  if (first.isTable()) first.set("input", inputs);
  record.set("input", total);
  _inputTypes = total;
}

void PortExpansion::deserialize(const Value& data, const Value& parent) {
  // An absent level counts as 1 and is still handed on, so loadConfig writes recipe 1 into the
  // record instead of keeping whichever recipe was written there before. A saved 2.7 gives 2; 0.5
  // gives 1 with a warning.
  const Value saved = data["rLevel"];
  int level = 1;
  if (!saved.isNil()) {
    if (!saved.isNumber() || saved.asNumber() < 1) {
      // A damaged save: the first recipe is the one a new expansion starts from.
      expansionLog->warn("The saved recipe level", saved, "of", _type, "is below 1; recipe 1 applies");
    } else {
      level = static_cast<int>(std::floor(saved.asNumber()));
    }
  }
  _savedRecipeLevel = level;
  ProductionBuilding::deserialize(data, parent);
  // loadConfig clears the level when it uses it. This covers a base load that ends without getting
  // there, so a later load does not pick up a stale level.
  _savedRecipeLevel.reset();
}

Value PortExpansion::serialize() {
  Value out = ProductionBuilding::serialize();
  out.set("rLevel", _rLevel);
  return out;
}

void PortExpansion::handleEvent(const std::string& event, const kelmora::Args& args) {
  if (isDestroyed()) return;
  if (event == storeEvent()) {
    const double amount = !args.empty() && args[0].isNumber() ? args[0].asNumber() : getStore();
    const double cap = getStoreCap();
    // With a cap of 5, a count of 5 switches a running expansion off and a count of 4 switches a
    // stopped one on. Testing _enabled too keeps repeated counts on the same side of the cap from
    // toggling it each time.
    if (_enabled && amount >= cap) {
      toggleEnable();
    } else if (!_enabled && amount < cap) {
      toggleEnable();
    }
    if (_progressIndicator) _progressIndicator->setProgress(amount);
  } else if (event == GameEvents::SHIP_UPGRADED) {
    updateRecipe();
  }
}

void PortExpansion::updateRecipe() {
  Player* p = player();
  const double shipLevel = p && p->getShip() ? p->getShip()->getLevel() : 0;
  const int candidate = recipeLevelFor(shipLevel);
  // Ends before any production is thrown away, so a ship upgrade that brings no higher recipe
  // costs nothing.
  if (candidate <= _rLevel) return;
  // The level is set before the notice, which takes its inputs from the recipe at _rLevel.
  _rLevel = candidate;
  _showNotice();
  applyRecipe(candidate, _config);
  // What was delivered or is under way for the old recipe is lost.
  reset();
  for (const auto& buffer : _buffers) {
    if (buffer->getBufferDisplay()) buffer->getBufferDisplay()->destroy();
  }
  _buffers.clear();
  const std::size_t lines = _config["buffers"].len();
  for (std::size_t i = 1; i <= lines; ++i) _makeBuffer(static_cast<int>(i));
  _placeBufferDisplays();
  // The slots are new objects even for types that stay in use. placeItem compares slots by
  // identity and so recognises a delivery that still holds an old one.
  for (const auto& [type, capacity] : _inputCapacities()) _input[type] = SlotUtil::newSlot(type);
  _createSlotDisplays();
  // A switched-off expansion orders nothing until it is switched on.
  if (_enabled) _fillInputTasks();
  refresh();
}

void PortExpansion::_showNotice() {
  const Value recipe = _recipes[_rLevel];
  auto text = kelmora::_T(NOTICE_TEXT_KEY,
                          "Your ship is much more advanced now.\nFrom now on to make ${result} you will need\n ${input}");
  text->format(Value::record({{"result", itemList(_config["buffers"][1]["output"], "")},
                              {"input", itemList(recipe["inputs"], ", ")}}));
  showMessage(kelmora::_T(NOTICE_TITLE_KEY, "Attention"), text, false);
}

void PortExpansion::placeItem(const SlotPtr& slot, const ItemPtr& item) {
  if (!slot || !item) return;
  auto own = _input.find(item->getType());
  // The type alone is not enough: two recipes can share it, and then only the slot tells an old
  // delivery from a current one.
  if (own == _input.end() || own->second != slot) {
    // Carried for an earlier recipe.
    item->destroy();
    return;
  }
  ProductionBuilding::placeItem(slot, item);
}

void PortExpansion::toggleEnable() {
  // Only switching on is refused; switching off passes at any count. With a cap of 150, a store of
  // 150 is refused and 149 passes.
  if (!_enabled && getStore() >= getStoreCap()) {
    if (const auto& show = UiHooks::get().showMessage) show(refusalTitle(), refusalText(), "GREEN", true);
    return;
  }
  ProductionBuilding::toggleEnable();
}

void PortExpansion::setCellPos(const MapPair& cell) {
  ProductionBuilding::setCellPos(cell);
  if (!_progressIndicator || !_progressIndicator->prop) return;
  if (kelmora::Map* map = colonyMap()) {
    // The gauge stands at the first cell past the footprint in x: anchor (10, 4) with a width of 3
    // gives cell (13, 4).
    const MapPair& world = map->getWorldPosFromCell(MapPair{cell.x + getCellSize().x, cell.y});
    _progressIndicator->prop->setLoc(world.x, world.y);
  }
  _updateGauge();
}

void PortExpansion::setPriority(double priority, bool force) {
  ProductionBuilding::setPriority(priority, force);
  if (_progressIndicator) _progressIndicator->setPriority(priority, force);
}

void PortExpansion::setVisible(bool visible) {
  ProductionBuilding::setVisible(visible);
  if (_progressIndicator) _progressIndicator->setVisible(visible);
}

void PortExpansion::_updateGauge() {
  if (!_progressIndicator) return;
  _progressIndicator->setMaxValue(getStoreCap());
  _progressIndicator->setProgress(getStore());
}

// Each call adds exactly 1 to the store, even for a null item. The item is destroyed because the
// store keeps only a number.
void PortExpansion::_createOutputItem(const ItemPtr& item) {
  _refreshSlotDisplay(_outputSlotDisplay);
  refresh();
  ++_numProducedItems;
  addToStore(1);
  if (item) item->destroy();
}

void PortExpansion::_updateDisplayCount(const ProductionBufferPtr& buffer) {
  buffer->updateDisplayCount(static_cast<int>(getStore()));
}

PortExpansion::OutputUpdateOverride PortExpansion::getOutputUpdateOverrideFunction() const {
  // The function captures nothing and gets the building with each call, so it may outlive the
  // expansion it came from.
  return [](const std::shared_ptr<korvane::Building>& building, const kelmora::ObjectPtr& popup) {
    auto* expansion = dynamic_cast<PortExpansion*>(building.get());
    auto* icons = dynamic_cast<OutputIconView*>(popup.get());
    if (!expansion || !icons) return;
    icons->setOutputIcons(kelmora::formatNumber(expansion->getStore()), expansion->popupFraction());
  };
}

void PortExpansion::destroy() {
  if (isDestroyed()) return;
  ProductionBuilding::destroy();
  if (_progressIndicator) _progressIndicator->destroy();
  _listening = false;
  kelmora::Events::instance().removeEventHandler(this);
}

// --- Fusion cells.

void FusionCellFactory::initializeAfterConstruction(const Value& constructionData, const Value& accessCells) {
  PortExpansion::initializeAfterConstruction(constructionData, accessCells);
  // The owner cell comes with the construction data, so this link is made only for a new factory;
  // after a load the port restores it from its saved cells.
  linkToOwnerCell(self(), constructionData, colonyMap());
  refresh();
}

double FusionCellFactory::getStore() const {
  Player* p = player();
  return p ? p->getFusionCells() : 0;
}

double FusionCellFactory::getStoreCap() const { return kelmora::config()["max_fusion_cells"].asNumber(5); }

// A cap of 0 gives 0 instead of a division by zero. The share is not limited to 1: 6 cells under a
// cap of 5 give 1.2.
double FusionCellFactory::popupFraction() const {
  const double cap = getStoreCap();
  return cap > 0 ? getStore() / cap : 0;
}

void FusionCellFactory::addToStore(double amount) {
  if (Player* p = player()) p->addFusionCells(amount);
}

// handleEvent compares event names with this one, so it must name the event for the same count
// that getStore reads.
const char* FusionCellFactory::storeEvent() const { return Player::EVENTS::FusionCellCountChanged; }

kelmora::LocalizedStringPtr FusionCellFactory::refusalTitle() const {
  return kelmora::_T("FUSION_CELLS_FACTORY_CANT_ENABLE", "Can't enable Factory");
}

kelmora::LocalizedStringPtr FusionCellFactory::refusalText() const {
  return kelmora::_T("FUSION_CELLS_MAX_REACHED_CONTENT",
                     "You can not enable the Fusion Cell Factory since the Fusion Cell capacity limit has been reached.");
}

// --- Space food.

double SpaceFoodFactory::getStore() const {
  Player* p = player();
  return p ? p->getSpaceFood() : 0;
}

double SpaceFoodFactory::getStoreCap() const { return kelmora::config()["max_space_food"].asNumber(150); }

// A store of 180 under a cap of 150 gives 1, and 75 gives 0.5.
double SpaceFoodFactory::popupFraction() const {
  const double cap = getStoreCap();
  return cap > 0 ? std::min(getStore(), cap) / cap : 0;
}

void SpaceFoodFactory::addToStore(double amount) {
  if (Player* p = player()) p->addSpaceFood(amount);
}

const char* SpaceFoodFactory::storeEvent() const { return Player::EVENTS::SpaceFoodCountChanged; }

kelmora::LocalizedStringPtr SpaceFoodFactory::refusalTitle() const {
  return kelmora::_T("SPACE_FOOD_FACTORY_CANT_ENABLE", "Can't enable Factory");
}

kelmora::LocalizedStringPtr SpaceFoodFactory::refusalText() const {
  return kelmora::_T("SPACE_FOOD_MAX_REACHED_CONTENT",
                     "You can not enable the Space Food Factory since the Space Food capacity limit has been reached.");
}

// The base has already added the unit, so the gauge shows the new count. This refresh also reads
// the cap again, which handleEvent does not pass to the gauge.
void SpaceFoodFactory::_createOutputItem(const ItemPtr& item) {
  PortExpansion::_createOutputItem(item);
  _updateGauge();
}

}  // namespace korvane::colony
