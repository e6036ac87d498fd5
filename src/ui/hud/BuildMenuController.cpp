/*
 * Takes a building from the shop to its place on the map. show binds the controls; rolloutAppear
 * fills a row of cards, and a pressed card goes through _startBuying and _enterPurchaseMode to the
 * map's BuildingBuyer. From then on the buyer's isBuying is the shared state: it decides which
 * view gets touches and how long the task from _runCoroutine keeps the confirm bubble up to date.
 * Callbacks hold the menu weakly and fetch the game's objects when they run, since these may be
 * gone by then.
 */
#include "ui/hud/BuildMenuController.h"

#include <algorithm>
#include <cmath>

#include "game/EconomyData.h"
#include "game/GameController.h"
#include "game/Player.h"
#include "game/items/Item.h"
#include "game/map/MapController.h"
#include "game/map/buildings/colony/BuildingUtil.h"
#include "game/map/manipulators/BuildingBuyer.h"
#include "game/map/roads/RoadDesigner.h"
#include "game/player/TechTree.h"
#include "kelmora/config/Config.h"
#include "kelmora/log/Logging.h"
#include "kelmora/map/camera/Nikon.h"
#include "kelmora/nui/NUI.h"
#include "kelmora/nui/visuals/SkeletonAdapter.h"
#include "kelmora/spine/SpineObject.h"
#include "kelmora/system/AudioService.h"
#include "kelmora/touches/TouchInputService.h"
#include "platform/core/Task.h"
#include "ui/hud/HudController.h"
#include "ui/hud/SelectionController.h"
#include "ui/popups/Popup.h"
#include "ui/popups/PopupMissingCollectibles.h"

namespace korvane {

namespace {

using kelmora::Value;
using kelmora::nui::NUI;

kelmora::LoggerHandle mlog("korvane.ui.hud.BuildMenuController");

// The shop's tabs in the order the shop shows them; tabs not listed follow.
const std::vector<std::string>& tabOrder() {
  static const std::vector<std::string> order{"resources", "residences", "food", "production"};
  return order;
}

// For "build" this names "build_additive" as the highlight and expands both regions together, so
// the skeleton needs a matching "_additive" region for each button.
Value pressAction(const char* region) {
  const std::string highlight = std::string(region) + "_additive";
  return Value::record({{"alpha", highlight}, {"expand", Value::list({region, highlight})}, {"sound", "click"}});
}

// A value that is not a table is skipped without a call to f, so callers need not test for it.
template <typename F>
void eachEntry(const Value& table, F&& f) {
  if (const auto* t = table.tablePtr()) t->forEach(f);
}

std::shared_ptr<kelmora::spine::SpineObject> skeletonOf(const kelmora::nui::PanelPtr& panel) {
  return panel ? kelmora::nui::extendedSkeleton(panel->getSpine()) : nullptr;
}

// Gives text such as "50 wood, 2 stone", built from the item keys and not their display names;
// empty when the building has no cost table.
std::string costText(const std::string& id) {
  const Value cost = colony::BuildingUtil::getBuildingCost(id, true);
  std::string text;
  if (!cost.isTable()) return text;
  eachEntry(cost, [&](const Value& item, const Value& amount) {
    if (!text.empty()) text += ", ";
    text += amount.toString() + " " + item.asString("");
  });
  return text;
}

}  // namespace

// layer has been moved from when the shop row is made, so the row takes _layer, which must be
// declared before _shopRow.
BuildMenuController::BuildMenuController(kelmora::gfx::LayerPtr layer, HudController* hud)
    : _layer(std::move(layer)), _hud(hud), _shopRow(std::make_shared<BottomLayout>(_layer)) {
  _createLayout();
}

// The task holds the menu only weakly and would end on its next turn anyway; stopping it ends it
// together with the menu.
BuildMenuController::~BuildMenuController() {
  if (_confirmTask) _confirmTask->stop();
}

// Looked up anew on each call. It is null before a game or its map exists, so callers test the
// result.
std::shared_ptr<BuildingBuyer> BuildMenuController::buyer() const {
  if (!GameController::exists()) return nullptr;
  const auto& map = GameController::instance().getMapController();
  return map ? map->getBuildingBuyer() : nullptr;
}

// Makes two separate views: a screen-sized one with the build button, and the bubble that
// _runCoroutine later puts on the map's object layer. The touch records only describe how a region
// reacts to a press; show attaches what it does.
void BuildMenuController::_createLayout() {
  Value buttons = Value::record({{"id", "buttons"},
                                 {"size", Value::list({400, 200})},
                                 {"align", NUI::Align::BottomLeft},
                                 {"flags", NUI::Flags::GlobalIndex},
                                 {"spine", Value::record({{"file", BUTTONS},
                                                          {"align", NUI::Align::BottomLeft},
                                                          {"touch", Value::record({{"build", pressAction("build")}})}})}});
  _bottomView = NUI::create(Value::record(
      {{"size", NUI::ScreenSize()}, {"scaler", NUI::Scaler::VerticalUI}, {"children", Value::list({buttons})}}));
  _confirmView = NUI::create(Value::record(
      {{"id", "confirm"},
       {"size", Value::list({CONFIRM_SIZE[0], CONFIRM_SIZE[1]})},
       {"flags", NUI::Flags::GlobalIndex},
       {"spine", Value::record({{"file", CONFIRM},
                                {"flags", int(kelmora::spine::SpineObject::DefaultShowHide)},
                                {"animations", Value::record({{"show", "appear"}, {"hide", "disappear"}})},
                                {"touch", Value::record({{"approve", pressAction("approve")},
                                                         {"cancel", pressAction("cancel")},
                                                         {"rotate", pressAction("rotate")}})}})}}));
}

// The argument is unused; the view goes on the layer given to the constructor. Calling show again
// is fine, because the "bound" field on each view keeps the handlers from being attached twice.
void BuildMenuController::show(const kelmora::gfx::LayerPtr&) {
  record("show");
  _showing = true;
  if (_bottomView && _layer) _bottomView->show(_layer);
  // The controls are bound once the menu is owned; the bindings hold it weakly.
  static const char* const regions[] = {"build"};
  if (auto s = _bottomView ? _bottomView->find(Value("buttons")).first : nullptr; s && s->getSpine() && !s->fields()["bound"].truthy()) {
    s->fields().set("bound", true);
    std::weak_ptr<BuildMenuController> weak = sharedFrom(this);
    for (const char* region : regions) {
      s->getSpine()->onTouch(region, Value(), Value(), [weak](const kelmora::TouchPtr&) {
        if (auto self = weak.lock()) self->rolloutAppear();
        return Value(true);
      });
    }
  }
  if (_confirmView && _confirmView->getSpine() && !_confirmView->fields()["bound"].truthy()) {
    _confirmView->fields().set("bound", true);
    std::weak_ptr<BuildMenuController> weak = sharedFrom(this);
    // The three regions differ only in the method they call, so a pointer to member lets them
    // share one handler.
    auto bind = [&](const char* region, void (BuildMenuController::*action)()) {
      _confirmView->getSpine()->onTouch(region, Value(), Value(), [weak, action](const kelmora::TouchPtr&) {
        if (auto self = weak.lock()) ((*self).*action)();
        return Value(true);
      });
    };
    bind("approve", &BuildMenuController::confirm);
    bind("cancel", &BuildMenuController::abort);
    bind("rotate", &BuildMenuController::rotate);
  }
  if (_hud) {
    if (const auto& selection = _hud->getSelectionController()) {
      std::weak_ptr<BuildMenuController> weak = sharedFrom(this);
      selection->setOnExpandCallback([weak](const ObjectRef& owner) {
        if (auto self = weak.lock()) self->_startBuyingExtension(owner);
      });
    }
  }
}

// Only the build button is hidden. A bubble that is open stays until the placement ends.
void BuildMenuController::hide() {
  record("hide");
  _showing = false;
  if (_bottomView) _bottomView->hide();
}

// During a placement only the bubble is offered touches, so the build button does not react; a
// touch while the bubble is hidden returns false.
bool BuildMenuController::handleTouch(const kelmora::TouchPtr& touch) {
  auto b = buyer();
  if (b && b->isBuying()) return _confirmView && _confirmView->isShowing() && _confirmView->handleTouch(touch);
  return _showing && _bottomView && _bottomView->handleTouch(touch);
}

// --- the rollout -------------------------------------------------------------------------------

std::vector<std::string> BuildMenuController::availableBuildings() {
  std::vector<std::string> ids;
  const Value shop = kelmora::config()["shop"];
  if (!shop.isTable()) return ids;
  // A copy, so the fixed order stays intact while unknown tabs are added: a shop with "food" and
  // "decor" gives resources, residences, food, production, decor.
  std::vector<std::string> tabs = tabOrder();
  eachEntry(shop, [&](const Value& key, const Value&) {
    if (key.isString() && std::find(tabs.begin(), tabs.end(), key.asString()) == tabs.end()) tabs.push_back(key.asString());
  });
  auto* game = GameController::exists() ? &GameController::instance() : nullptr;
  const auto* player = game ? game->getPlayer().get() : nullptr;
  const auto* economy = game ? game->getEconomy() : nullptr;
  const Value buildings = kelmora::config()["buildings"];
  for (const auto& tab : tabs) {
    const Value list = shop[tab];
    // Configuration lists count from 1, hence the inclusive upper bound.
    for (std::size_t i = 1; i <= list.len(); ++i) {
      const std::string id = list[static_cast<int>(i)].asString("");
      const Value record = buildings[id];
      if (id.empty() || !record.isTable()) continue;
      // Without a player or a tech tree this check is left out, so the building stays in the list.
      if (player && player->getTechTree() && !player->getTechTree()->haveTechForBuilding(id)) continue;
      const Value maximum = record["maximum_buildings"];
      const double count = economy ? economy->getNumTotalOnMapBuildings(id) : 0;
      // With a maximum of 3, two on the map keep the card and three remove it. A missing economy
      // counts as zero buildings, and a missing maximum means no cap.
      if (maximum.isNumber() && count >= maximum.asNumber()) continue;
      ids.push_back(id);
    }
  }
  return ids;
}

void BuildMenuController::rolloutAppear() {
  auto b = buyer();
  // Does nothing while the row is open or a building is being placed.
  if (_rolledOut || (b && b->isBuying())) return;
  record("rolloutAppear");
  _shopRow->clear();
  const Value buildings = kelmora::config()["buildings"];
  // The row belongs to the menu and its buttons store the callbacks, so a strong reference here
  // would form a cycle that keeps the menu alive.
  std::weak_ptr<BuildMenuController> weak = sharedFrom(this);
  // Each card's panel is filed in the global index under its building id, where tutorial arrows
  // and touch filters look for it.
  for (const auto& id : availableBuildings()) {
    auto button = _shopRow->addButton(SelectionController::BUTTON_DEPTH, buildings[id]["name"].asString(id), "build",
                                      [weak, id] {
                                        if (auto self = weak.lock()) self->_startBuying(id);
                                      },
                                      id);
    button->setString(BottomButton::TIMER, costText(id));
  }
  // _rolledOut stays false when there is nothing to sell, so the next press tries again.
  if (_shopRow->getButtons().empty()) return;
  _rolledOut = true;
  _shopRow->show(_layer, _hud);
}

void BuildMenuController::rolloutDisappear() {
  record("rolloutDisappear");
  // The flag makes a second call harmless: popBottomHud runs once per rollout, and other callers'
  // entries are left alone.
  if (!_rolledOut) return;
  _rolledOut = false;
  _shopRow->clear();
  if (_hud) _hud->popBottomHud();
}

// --- placement ---------------------------------------------------------------------------------

void BuildMenuController::_startBuying(const std::string& id) {
  auto b = buyer();
  if (!b || b->isBuying()) return;
  record("_startBuying", {id});
  kelmora::AudioService::instance().playSound("click");
  // The row closes before the purchase begins, so a popup about missing items or the bubble does
  // not open over it.
  rolloutDisappear();
  _enterPurchaseMode(id);
}

// The way in for the selection controller's expand callback. It takes the extension's id from the
// owner's configuration and goes straight to the buyer, without the shop row or the collectables
// check.
void BuildMenuController::_startBuyingExtension(const ObjectRef& owner) {
  auto b = buyer();
  if (!b || b->isBuying() || !owner) return;
  const Value extension = owner->getConfig()["extension"];
  if (!extension.isString()) return;
  b->start(extension.asString(), owner);
  // start may decline, so the bubble opens only if the buyer says that a placement is running.
  if (b->isBuying()) _runCoroutine();
}

// True means the caller should start building now. False means a popup has taken over and holds
// startBuilding, so the caller must not run it as well. With no game or economy to ask, the answer
// is true.
bool BuildMenuController::_haveEnoughCollectables(const std::string& id, const std::function<void()>& startBuilding) {
  if (!GameController::exists()) return true;
  auto& game = GameController::instance();
  const auto* economy = game.getEconomy();
  if (!economy) return true;
  const Value claimed = game.getResourcesForConstruction();
  const Value cost = colony::BuildingUtil::getBuildingCost(id, true);
  const Value items = kelmora::config()["items"];
  std::string missing;
  eachEntry(cost, [&](const Value& item, const Value& amount) {
    // Only the first shortage found is reported; the remaining items are passed over. Items of
    // other categories do not hold up the placement here.
    if (!missing.empty() || !item.isString()) return;
    if (items[item]["category"] != Value(Item::COLLECTABLE_TYPE)) return;
    // Items claimed for construction do not count as available: with 5 held, 3 claimed and a cost
    // of 3, 2 < 3 marks the item as missing.
    const double have = economy->getNumItems(item.asString()) - claimed[item].asNumber(0);
    if (have < amount.asNumber(0)) missing = item.asString();
  });
  if (missing.empty()) return true;
  auto unlock = [] {
    if (!GameController::exists()) return;
    const auto& player = GameController::instance().getPlayer();
    if (player && player->getTechTree()) player->getTechTree()->unlockMissionTech("short_on_collectible");
  };
  const Value record = kelmora::config()["buildings"][id];
  // Both callbacks unlock the mission tech; the first one starts the building before that, despite
  // the shortage.
  auto popup = std::make_shared<PopupMissingCollectibles>(
      missing, items[missing]["name"].asString(missing), record["name"].asString(id),
      [startBuilding, unlock] {
        startBuilding();
        unlock();
      },
      unlock);
  popup->makePopup();
  popup->show();
  return false;
}

// Shared by a pressed card, which gives only the id, and a restored placement, which may add an
// owner and a cell.
void BuildMenuController::_enterPurchaseMode(const std::string& id, const ObjectRef& owner,
                                             std::optional<kelmora::MapPair> cell) {
  const Value record = kelmora::config()["buildings"][id];
  std::weak_ptr<BuildMenuController> weak = sharedFrom(this);
  // Everything is captured by value, because the popup may run this long after the method has
  // returned.
  auto startBuilding = [weak, id, owner, cell, record] {
    auto self = weak.lock();
    if (!self || !GameController::exists()) return;
    const auto& map = GameController::instance().getMapController();
    if (!map) return;
    // Roads go to the road designer and not to the buyer, so neither the bubble nor its task is
    // started for them.
    if (record["type"] == Value("road")) {
      if (const auto& designer = map->getRoadDesigner()) designer->start(Value(id));
      return;
    }
    auto b = map->getBuildingBuyer();
    b->start(id, owner, cell);
    if (b->isBuying()) self->_runCoroutine();
  };
  if (_haveEnoughCollectables(id, startBuilding)) startBuilding();
}

// Checks the saved state against the present game before any placement starts. A building or owner
// that no longer exists clears the saved state; what passes takes the same path as a card,
// including the collectables check.
void BuildMenuController::restoreMenuState(const Value& state) {
  record("restoreMenuState", {state});
  auto clear = [](const std::string& why) {
    mlog->warn("The saved placement is not restored: " + why);
    if (GameController::exists() && GameController::instance().getPlayer()) GameController::instance().getPlayer()->clearMenuState();
  };
  const std::string id = state["buildingId"].asString("");
  if (!kelmora::config()["buildings"][id].isTable()) return clear("no building " + id);
  ObjectRef owner;
  // The owner is saved as a map cell, so it is found again by what stands there now. A missing
  // owner ends the restore, while a missing cellPos merely leaves the cell to the buyer.
  if (state["buildingOwner"].isTable()) {
    const auto& map = GameController::exists() ? GameController::instance().getMapController() : nullptr;
    const auto object = map && map->getMap() ? map->getMap()->getObjectOnCell(kelmora::MapPair::fromValue(state["buildingOwner"])) : nullptr;
    owner = std::dynamic_pointer_cast<kelmora::MapObject>(object);
    if (!owner) return clear("the owner of " + id + " is gone");
  }
  std::optional<kelmora::MapPair> cell;
  if (state["cellPos"].isTable()) cell = kelmora::MapPair::fromValue(state["cellPos"]);
  _enterPurchaseMode(id, owner, cell);
}

void BuildMenuController::confirm() {
  auto b = buyer();
  if (!b || !b->isBuying()) return;
  const auto* economy = GameController::instance().getEconomy();
  const double underConstruction = economy ? economy->getTotalNumInConstructionBuildings() : 0;
  const double limit = kelmora::config()["misc"]["warn_construction_limit"].asNumber(4);
  // With a limit of 4, three buildings under construction let this one through at once, and four
  // bring up the warning first.
  if (underConstruction >= limit) {
    std::weak_ptr<BuildMenuController> weak = sharedFrom(this);
    std::vector<Popup::Button> buttons{
        {"cancel", Popup::Style::RED, kelmora::_T("CANCEL", "Cancel"),
         [weak] {
           if (auto self = weak.lock()) self->abort();
           return false;
         }},
        {"ok", Popup::Style::GREEN, kelmora::_T("OK", "OK"), [weak] {
           auto self = weak.lock();
           auto b = self ? self->buyer() : nullptr;
           // Asks the buyer directly: going through this class's confirm would find the limit
           // still reached and open the same popup again.
           if (b && b->confirm()) self->hideConfirm();
           return false;
         }}};
    std::make_shared<Popup>(kelmora::_T("POPUP_WARN_CONSTRUCTION_LIMIT_TITLE", "Slow construction"),
                            kelmora::_T("POPUP_WARN_CONSTRUCTION_LIMIT_DESC",
                                        "Constructing multiple buildings at once will be very slow. Are you sure?"),
                            std::move(buttons), true)
        ->show();
    return;
  }
  // The buyer can turn the spot down; the bubble then stays, so the player can move or cancel.
  if (b->confirm()) hideConfirm();
}

void BuildMenuController::abort() {
  auto b = buyer();
  // As with confirm, the bubble goes only when the buyer agrees.
  if (b && b->isBuying() && b->abort()) hideConfirm();
}

void BuildMenuController::rotate() {
  if (auto b = buyer(); b && b->isBuying()) b->rotate();
}

// --- the bubble --------------------------------------------------------------------------------

double BuildMenuController::confirmHeight(double verticalSize) {
  if (verticalSize == 1) return 400;
  if (verticalSize == 2) return 450;
  if (verticalSize == 3 || verticalSize == 4) return 650;
  return 700;
}

void BuildMenuController::hideConfirm() {
  if (_confirmView && _confirmView->isShowing()) _confirmView->hide();
}

// Called when the bubble opens and then on each turn of the task, so the bubble follows the
// building and the camera's zoom. It does nothing without a building.
void BuildMenuController::updateConfirm() {
  auto b = buyer();
  const auto& building = b ? b->getBuilding() : nullptr;
  if (!building || !_confirmView) return;
  const auto at = building->getRootLocation();
  const double s = 0.45 * kelmora::Nikon::instance().getTrueZoom();
  const double height = confirmHeight(building->getVerticalSize());
  // At a true zoom of 2, s is 0.9, and a building of vertical size 1 lifts the bubble by 400 * 0.9
  // * 0.7 = 252.
  _confirmPosition = {at.x, at.y + height * s * 0.7};
  _confirmView->setPos(_confirmPosition.x, _confirmPosition.y);
  if (auto spine = _confirmView->getSpine(); spine && spine->getMainProp()) spine->getMainProp()->setScl(s, s);
  // The panel's own box takes the touches before its skeleton's regions do: it scales with the
  // picture, or a zoomed-out camera leaves the construct and cancel parts outside it.
  _confirmView->setSize(CONFIRM_SIZE[0] * s, CONFIRM_SIZE[1] * s);
  const bool enabled = b->canBuild();
  // A tutorial step whose touch filter leaves out "cancel" shows the cancel part switched off
  // (the touch service already refuses touches on it).
  const bool cancelEnabled = kelmora::TouchInputService::instance().canTouchLabel(Value("cancel"));
  // _runCoroutine resets "state" for each placement, so the first pass plays both animations
  // whatever the last placement left in the flags. Later passes play one only on a change, or it
  // would restart on every turn.
  const bool first = !_confirmView->fields()["state"].truthy();
  _confirmView->fields().set("state", true);
  auto play = [this](const char* animation, int track) {
    // Confirm and cancel use different tracks, so one does not replace the other; an animation the
    // skeleton lacks is skipped.
    if (auto s2 = skeletonOf(_confirmView); s2 && s2->hasAnimation(animation)) s2->setAnimation(animation, false, track);
  };
  if (first || enabled != _confirmEnabled) play(enabled ? "confirm_enable" : "confirm_disable", 2);
  if (first || cancelEnabled != _cancelEnabled) play(cancelEnabled ? "cancel_enable" : "cancel_disable", 3);
  _confirmEnabled = enabled;
  _cancelEnabled = cancelEnabled;
}

void BuildMenuController::_runCoroutine() {
  auto b = buyer();
  if (!b || !b->getMap() || !_confirmView) return;
  _confirmView->setLocalPriority(CONFIRM_PRIORITY);
  _confirmView->fields().set("state", false);
  if (!_confirmView->isShowing()) _confirmView->show(b->getMap()->getObjectLayer());
  // Run at once, so the bubble does not wait for the task's first turn at an old position.
  updateConfirm();
  // A task that is still alive serves the new placement too, because it asks for the buyer on
  // every turn; a second one would repeat its work.
  if (_confirmTask && _confirmTask->isAlive()) return;
  std::weak_ptr<BuildMenuController> weak = sharedFrom(this);
  _confirmTask = kelmora::Engine::startTask(
      [weak] {
        for (;;) {
          {
            // self and b live only inside this block. Held across the yield, they would keep the
            // menu alive while the task waits.
            auto self = weak.lock();
            if (!self) return;
            auto b = self->buyer();
            // Also catches a placement that ended without this menu's confirm or abort, so the
            // bubble cannot be left behind.
            if (!b || !b->isBuying()) {
              self->hideConfirm();
              return;
            }
            self->updateConfirm();
          }
          if (!kelmora::Scheduler::yield()) return;
        }
      },
      "korvane.ui.hud.BuildMenuController.confirm");
}

}  // namespace korvane
