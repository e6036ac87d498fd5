/*
 * Shows the selected map object's bottom buttons and information panel, and carries out what the
 * buttons do. The selection itself lives in the map's selector: show() reads it, fills the row
 * through _populateLayout and pushes the row on the HUD's stack, while _pushed remembers that one
 * pop is owed. Most handlers ask for the selection again at the click, and confirmation callbacks
 * look their target up once more or hold it weakly, because it may change while a popup is open.
 * Handlers that alter a building then relabel the kept button and refresh the panel, or drop the
 * selection.
 */
#include "game/ui/hud/SelectionController.h"

#include "game/core/SpaceScreens.h"

#include <algorithm>

#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/core/Merchant.h"
#include "game/core/Player.h"
#include "game/core/SyncRequests.h"
#include "game/core/UiHooks.h"
#include "game/core/GroundBattleRequests.h"
#include "game/core/items/Exoskeleton.h"
#include "game/colony/MapController.h"
#include "game/buildings/ExtendableBuilding.h"
#include "game/buildings/ProductionBuilding.h"
#include "game/colony/buildings/ExpeditionCenter.h"
#include "game/colony/buildings/ExtensionBuilding.h"
#include "game/colony/buildings/Foundation.h"
#include "game/colony/buildings/Garage.h"
#include "game/colony/buildings/MainWarehouse.h"
#include "game/colony/buildings/Oxygenplant.h"
#include "game/colony/buildings/Powerplant.h"
#include "game/colony/buildings/Residence.h"
#include "game/colony/buildings/SpacePort.h"
#include "game/colony/buildings/StoryBuildings.h"
#include "game/colony/buildings/UnbuiltMine.h"
#include "game/colony/buildings/Wonder.h"
#include "game/colony/buildings/Wreckage.h"
#include "game/colony/manipulators/BuildingBuyer.h"
#include "game/colony/manipulators/BuildingDestroyer.h"
#include "game/colony/objects/AlienHive.h"
#include "game/colony/objects/StoryShips.h"
#include "game/workers/peeps/Peep.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/system/Analytics.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/BuildMenuController.h"
#include "game/ui/hud/BuildingSelectionInfo.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/hud/MainBottomHud.h"
#include "game/ui/hud/shop/ShopController.h"
#include "game/ui/hud/ResourceController.h"
#include "game/ui/hud/buildings/PopupExpedition.h"
#include "game/ui/hud/buildings/PopupFoundation.h"
#include "game/ui/hud/buildings/PopupGarage.h"
#include "game/ui/hud/buildings/PopupProduction.h"
#include "game/ui/hud/buildings/PopupResidence.h"
#include "game/ui/hud/buildings/PopupShip.h"
#include "game/ui/hud/buildings/PopupShipyard.h"
#include "game/ui/hud/buildings/PopupWarehouse.h"
#include "game/ui/hud/buildings/PopupWonder.h"
#include "game/ui/popups/FriendsPopup.h"
#include "game/ui/popups/NotEnoughPopup.h"
#include "game/ui/popups/NotImplementedPopup.h"
#include "game/ui/popups/Popup.h"

namespace korvane {

using kelmora::LocalizedStringPtr;
using kelmora::Value;

namespace {

kelmora::LoggerHandle slog("korvane.ui.hud.SelectionController");

bool trigger(const char* name) {
  const auto& player = GameWorld::instance().getPlayer();
  return player && player->getPermanentTrigger(name).truthy();
}

// Tests against the class object registered for T, so it works on a plain MapObject reference
// without a cast.
template <typename T>
bool isA(const kelmora::MapObject& object) {
  return object.isInstanceOf(T::staticClass());
}

// Handlers call this before they act, so the crash log already names the click if the action
// fails.
void crumb(const std::string& text) { kelmora::Analytics::instance().crashlyticsLog(text); }

// Adapts a plain action to the popup's callback type, which returns a bool, and always reports
// false. Without an action the callback stays empty instead of wrapping an empty function, since
// calling an empty std::function throws.
Popup::Button button(const char* skin, LocalizedStringPtr title, std::function<void()> action = {}) {
  std::function<bool()> callback;
  if (action) {
    callback = [action] {
      action();
      return false;
    };
  }
  return {"", skin, std::move(title), std::move(callback)};
}

LocalizedStringPtr ok() { return kelmora::_T("DIALOG_OK", "OK"); }

// A message on the popup stack.
std::shared_ptr<Popup> message(LocalizedStringPtr title, LocalizedStringPtr content, std::vector<Popup::Button> buttons,
                               std::optional<double> lineSpacing = std::nullopt) {
  // Shared by the plain notices and the yes/no questions in this controller, which differ only in
  // their buttons. The callers here ignore the returned pointer.
  auto popup = std::make_shared<Popup>(std::move(title), std::move(content), std::move(buttons), false, false,
                                       std::string(), lineSpacing);
  popup->makePopup();
  popup->show();
  return popup;
}

// An information popup on the window stack; its cancel pops the stack.
template <typename P>
void pushInfo(const std::shared_ptr<kelmora::MapObject>& building) {
  auto popup = std::make_shared<P>(building);
  // The window controller is fetched again when the popup is cancelled, so the callback holds no
  // pointer to it. It is set before the push, so the popup is never on the stack without a way to
  // leave it.
  popup->setOnCancelCallback([] {
    if (const auto& windows = GameWorld::instance().getWindowController()) windows->pop();
  });
  if (const auto& windows = GameWorld::instance().getWindowController()) windows->push(popup);
}

// Null while no map is loaded, which placeAtCataloguePosition treats as no placement.
std::shared_ptr<BuildingBuyer> buyer() {
  const auto& map = GameWorld::instance().getMapController();
  return map ? map->getBuildingBuyer() : nullptr;
}

// Reads the fixed cell of a building from its config. The pair is indexed from 1, so a position of
// {12, 7} gives MapPair{12, 7}. A missing table or a coordinate that is not a number gives nullopt
// rather than a cell at zero.
std::optional<kelmora::MapPair> cataloguePosition(const std::string& id) {
  const Value position = kelmora::config()["buildings"][id]["position"];
  if (!position.isTable() || !position[1].isNumber() || !position[2].isNumber()) return std::nullopt;
  return kelmora::MapPair{position[1].asNumber(), position[2].asNumber()};
}

// Places a site of the id at its catalogue position at once.
void placeAtCataloguePosition(const std::string& id, const std::shared_ptr<kelmora::MapObject>& owner) {
  auto b = buyer();
  auto cell = cataloguePosition(id);
  // Both a buyer and a configured cell are needed. Failing either, the request is only logged and
  // the player sees nothing.
  if (!b || !cell) {
    slog->warn("No placement for", id);
    return;
  }
  b->buildWithoutConfirmation(id, owner, *cell);
}

}  // namespace

// The parameter is moved into _layer, so the layout and the info panel take the member instead.
// Members are initialised in the order they are declared, so _layer must stay declared ahead of
// _bottomLayout. The HUD is a plain pointer that is not owned here and may be null.
SelectionController::SelectionController(kelmora::platform::gfx::LayerPtr layer, HudController* hud)
    : _layer(std::move(layer)), _hud(hud), _buildingSelectionInfo(std::make_shared<BuildingSelectionInfo>()),
      _bottomLayout(std::make_shared<BottomLayout>(_layer)) {
  _buildingSelectionInfo->initialize(_layer);
}

// Null both when there is no selector and when nothing is selected, so callers need a single test.
SelectionController::ObjectRef SelectionController::getSelected() const {
  auto s = selector();
  return s ? s->getSelectedBuilding() : nullptr;
}

void SelectionController::deselect() const {
  if (auto s = selector()) s->deselect();
}

// Dereferences the object without a test, so the caller must have checked it for null, as show()
// does.
bool SelectionController::_isRepairAnimationRunning(const ObjectRef& object) const {
  return colony::Hangar::hidesSelectionHud(*object);
}

// Brings the HUD in line with the current selection and can be called again while it is already
// showing. The row is rebuilt each time, so buttons always follow the object's present state.
void SelectionController::show() {
  auto object = getSelected();
  if (!object) return;
  // The merchant's ship has its own view. The selection is dropped at once, so no row or panel is
  // built for it.
  if (isA<MerchantShip>(*object)) {
    if (const auto& merchant = GameWorld::instance().getMerchant()) merchant->show();
    deselect();
    return;
  }
  if (_isRepairAnimationRunning(object)) return;
  // The previous row must come off before a new one is pushed. Without this, two calls of show()
  // would leave two entries on the stack while hide() pops only one.
  if (_pushed && _hud) _hud->popBottomHud();
  _pushed = false;
  _populateLayout();
  // An empty row is not pushed, so the bottom HUD already there stays in place. The information
  // panel below is shown either way.
  if (!_bottomLayout->getButtons().empty()) {
    _bottomLayout->show(_layer, _hud);
    // Records a push only if there was a HUD to push on, which keeps the later pops matched.
    _pushed = _hud != nullptr;
  }
  // The row may have moved the selection on to the object it stands for.
  if (auto shown = getSelected()) {
    _buildingSelectionInfo->show(shown);
    _buildingSelectionInfo->updateBuildingPanel();
  }
}

void SelectionController::hide() {
  // Does nothing if there is neither a selection nor a pushed row. A pushed row is still taken
  // down when the selection has already gone, otherwise it would stay on the stack.
  if (!getSelected() && !_pushed) return;
  _bottomLayout->clear();
  if (_pushed && _hud) _hud->popBottomHud();
  _pushed = false;
  _buildingSelectionInfo->hide();
}

bool SelectionController::handleTouch(const kelmora::TouchPtr& touch) {
  // Touches reach the row only while it is on the HUD's stack, so a hidden row cannot swallow
  // them.
  return _pushed && _bottomLayout->handleTouch(touch);
}

// --- Actions.

void SelectionController::_onInfoButton() {
  // Opens the information window that fits the selected object's class. Classes are tried first,
  // then a few ids, and anything left over gets the "not implemented" popup.
  auto object = getSelected();
  crumb("clicked _onInfoButton: " + (object ? object->getId().asString("") : std::string()));
  if (!object) return;
  const kelmora::MapObject& o = *object;
  const std::string id = object->getId().asString("");
  // The first match wins, so order matters in this chain. The main warehouse and the shipyard are
  // tested ahead of Warehouse to get their own popups even if they also count as warehouses.
  if (isA<korvane::ProductionBuilding>(o) || isA<colony::Powerplant>(o) || isA<colony::Oxygenplant>(o)) {
    pushInfo<PopupProduction>(object);
  } else if (isA<korvane::Residence>(o)) {
    pushInfo<PopupResidence>(object);
  } else if (isA<korvane::MainWarehouse>(o)) {
    pushInfo<PopupShip>(object);
  } else if (isA<colony::Shipyard>(o)) {
    pushInfo<PopupShipyard>(object);
  } else if (isA<korvane::Warehouse>(o)) {
    pushInfo<PopupWarehouse>(object);
  } else if (isA<korvane::ExpeditionCenter>(o)) {
    pushInfo<PopupExpedition>(object);
  } else if (isA<korvane::Foundation>(o)) {
    pushInfo<PopupFoundation>(object);
  } else if (isA<korvane::Garage>(o)) {
    pushInfo<PopupGarage>(object);
  } else if (isA<colony::Wonder>(o)) {
    pushInfo<PopupWonder>(object);
  } else if (auto mine = std::dynamic_pointer_cast<colony::UnbuiltMine>(object)) {
    auto content = kelmora::_T("UNBUILT_MINE_INFO_POPUP_CONTENT",
                               "This is a place for ${name}. Construct a mine building here to mine the resource.");
    content->format(Value::record({{"name", mine->getName()}}));
    message(kelmora::_T("UNBUILT_MINE_INFO_POPUP_TITLE", "Location For Mine"), content,
            {button(Popup::Style::SAND, kelmora::_T("UNBUILT_MINE_INFO_POPUP_OK", "OK"))});
  } else if (isA<AlienHive>(o) || isA<colony::Hangar>(o)) {
    // A hive's information is its panel, and the hangar stands for the shipyard: nothing opens.
  } else if (id == "jump_drive") {
    // The resource panel is hidden first, so that it is not left open with the friends popup.
    if (_hud && _hud->getResourceController()) _hud->getResourceController()->hidePanelView();
    if (const auto& popups = GameWorld::instance().getPopupController()) popups->push(FriendsPopup::create());
  } else if (id == "command_center") {
    auto popup = std::make_shared<NotImplementedPopup>();
    popup->makePopup();
    popup->show();
  } else if (auto extension = std::dynamic_pointer_cast<colony::ExtensionBuilding>(object)) {
    // The text describes what the extension does for the building it belongs to, so without an
    // owner there is nothing to say and no popup opens.
    auto owner = extension->getOwner();
    if (!owner) return;
    const std::string extensionId = id;
    LocalizedStringPtr content;
    // Each branch fills the placeholder its own text uses, units or percent, next to the shared
    // name. A new text with another placeholder needs its value set here too.
    Value values = Value::table();
    values.set("name", owner->getName());
    if (extensionId == "oxygen_extension") {
      content = kelmora::_T("EXTENSION_BUILDING_INFO_POPUP_CONTENT_OXYGEN",
                            "This extension improves the efficiency of ${name} by ${units} oxygen units");
      values.set("units", kelmora::formatNumber(extension->getBonus()));
    } else if (extensionId == "power_extension") {
      content = kelmora::_T("EXTENSION_BUILDING_INFO_POPUP_CONTENT_POWERPLANT",
                            "This extension improves the efficiency of ${name} by ${units} power units");
      // The bonus is a factor on the generator's configured energy, not a number of units. With an
      // energy of 40 and a bonus of 0.5 the text says 20, and with no configured energy it says 0.
      const double energy = kelmora::config()["buildings"]["power_generator"]["energy"].asNumber(0);
      values.set("units", kelmora::formatNumber(energy * extension->getBonus()));
    } else {
      content = kelmora::_T("EXTENSION_BUILDING_INFO_POPUP_CONTENT",
                            "This extension improves the efficiency of ${name} by ${percent}%");
      values.set("percent", kelmora::formatNumber(extension->getBonusPercentage()));
    }
    content->format(values);
    auto popup = std::make_shared<Popup>(std::make_shared<kelmora::LocalizedString>(extension->getName(), ""), content,
                                         std::vector<Popup::Button>{button(
                                             Popup::Style::SAND, kelmora::_T("EXTENSION_BUILDING_INFO_POPUP_OK", "OK"))});
    // This popup is made a window, not a popup, so its cancel has to pop the window stack, as in
    // pushInfo.
    popup->setOnCancelCallback([] {
      if (const auto& windows = GameWorld::instance().getWindowController()) windows->pop();
    });
    popup->makeWindow();
    popup->show();
  } else {
    auto popup = std::make_shared<NotImplementedPopup>();
    popup->makePopup();
    popup->show();
  }
}

// Asks before demolishing, with a text chosen by the kind of object. Nothing is destroyed here:
// the Yes button runs the demolish callback.
void SelectionController::_onDestroyButton() {
  crumb("clicked _onDestroyButton");
  auto object = getSelected();
  if (!object) return;
  // Captures nothing and reads the selection when Yes is pressed, so it acts on what is selected
  // then. An extension removes itself, while anything else goes through the map's destroyer, which
  // is given no object.
  auto demolish = [] {
    const auto& map = GameWorld::instance().getMapController();
    if (!map || !map->getBuildingSelector()) return;
    auto selected = map->getBuildingSelector()->getSelectedBuilding();
    if (auto extension = std::dynamic_pointer_cast<colony::ExtensionBuilding>(selected)) {
      extension->remove();
    } else if (map->getBuildingDestroyer()) {
      map->getBuildingDestroyer()->destroy();
    }
  };
  auto* building = dynamic_cast<korvane::Building*>(object.get());
  Value name = Value::record({{"building_name", building ? building->getName() : object->getId().asString("")}});
  auto no = kelmora::_T("BUILDING_DESTROY_POPUP_NO", "No");
  auto yes = kelmora::_T("BUILDING_DESTROY_POPUP_YES", "Yes");
  auto extendable = std::dynamic_pointer_cast<korvane::ExtendableBuilding>(object);
  // A building with an extension under construction is refused outright. This test comes first, so
  // the popup has only an OK button and no way to demolish.
  if (extendable && extendable->isConstructingExtension()) {
    message(kelmora::_T("BUILDING_DESTROY_BUILDING_EXTENSION_TITLE", "Can't destroy"),
            kelmora::_T("BUILDING_DESTROY_BUILDING_EXTENSION_CONTENT",
                        "You have to finish an extension before you can destroy the building"),
            {button(Popup::Style::GREEN, ok())});
  } else if (isA<korvane::Wreckage>(*object)) {
    auto content = kelmora::_T("WRECKAGE_DESTROY_POPUP_CONTENT",
                               "Are you sure you want to destroy the wreckage of ${building_name}? All remaining items "
                               "will be lost.");
    content->format(name);
    message(kelmora::_T("WRECKAGE_DESTROY_POPUP_TITLE", "Destroy Wreckage"), content,
            {button(Popup::Style::RED, no), button(Popup::Style::GREEN, yes, demolish)});
  } else if (isA<korvane::Garage>(*object)) {
    auto content = kelmora::_T("GARAGE_DESTROY_POPUP_CONTENT",
                               "Are you sure you want to destroy ${building_name}? All stored vehicles will be lost.");
    content->format(name);
    message(kelmora::_T("GARAGE_DESTROY_POPUP_TITLE", "Destroy garage"), content,
            {button(Popup::Style::RED, no), button(Popup::Style::GREEN, yes, demolish)});
  } else {
    auto content = kelmora::_T("BUILDING_DESTROY_POPUP_CONTENT",
                               "Are you sure you want to demolish this ${building_name}? This action cannot be undone.");
    content->format(name);
    message(kelmora::_T("BUILDING_DESTROY_POPUP_TITLE", "Demolish Building"), content,
            {button(Popup::Style::GREEN, no), button(Popup::Style::RED, yes, demolish)});
  }
}

// Asks for confirmation first and checks the conditions only after Yes, since resources or the
// selection can change while the question is open.
void SelectionController::_onUpgradeButton() {
  crumb("clicked _onUpgradeButton");
  if (!getSelected()) return;
  // The popup can outlive this controller, so its callback must not keep a plain this.
  std::weak_ptr<SelectionController> weak = sharedFrom(this);
  auto confirm = [weak] {
    auto self = weak.lock();
    if (!self) return;
    auto residence = std::dynamic_pointer_cast<colony::Residence>(self->getSelected());
    if (!residence) return;
    // On success the selection is dropped, which ends the handling of a residence that is now due
    // for its upgrade. On failure the residence supplies the title and text that explain why.
    if (residence->canConfirmUpgrade()) {
      residence->confirmUpgrade();
      self->deselect();
      return;
    }
    const auto why = residence->_getUpgradeErrorPopup();
    message(why.title, why.content, {button(Popup::Style::SAND, ok())});
  };
  message(kelmora::_T("BUILDING_UPGRADE_POPUP_TITLE", "Upgrading"),
          kelmora::_T("BUILDING_UPGRADE_POPUP_CONTENT", "Do you want to upgrade this building?"),
          {button(Popup::Style::RED, kelmora::_T("BUILDING_UPGRADE_POPUP_NO", "No")),
           button(Popup::Style::GREEN, kelmora::_T("BUILDING_UPGRADE_POPUP_YES", "Yes"), confirm)});
}

void SelectionController::_onToggleEnableButton() {
  crumb("clicked _onToggleEnableButton");
  auto object = getSelected();
  // A true result means the refusal has already been shown, so the building must not be toggled.
  if (!object || _showOnDisableMessage(object)) return;
  auto* controls = dynamic_cast<colony::PlayerControls*>(object.get());
  auto* building = dynamic_cast<korvane::Building*>(object.get());
  if (!controls || !building) return;
  controls->toggleEnable();
  if (_toggleEnableButton) {
    // The state is read back after the toggle instead of being assumed, so the label stays right
    // if the building did not change. It names the next action: "Disable" while enabled.
    const bool on = building->isEnabled();
    _toggleEnableButton->setString(BottomButton::LABEL, on ? kelmora::_T("BOTTOM_BUTTON_DISABLE", "Disable")->get()
                                                           : kelmora::_T("BOTTOM_BUTTON_ENABLE", "Enable")->get());
    _toggleEnableButton->setSkin(on ? "disable" : "enable");
  }
  _buildingSelectionInfo->updateBuildingPanel();
}

// Explains why an expedition centre cannot be disabled now and returns true if it did so. Other
// buildings, and a centre that is already disabled, return false, so switching one back on is
// never blocked.
bool SelectionController::_showOnDisableMessage(const ObjectRef& building) {
  auto centre = std::dynamic_pointer_cast<colony::ExpeditionCenter>(building);
  if (!centre || !centre->isEnabled()) return false;
  using S = colony::ExpeditionCenter::STATES;
  const S state = centre->getState();
  // In these three states no expedition is under way, so disabling is allowed. Each remaining
  // state gets a message, with the general text for those not named below. A new state is
  // therefore blocked until it is added here.
  if (state == S::SelectingExpedition || state == S::StockingSupplies || state == S::ReadyToDepart) return false;
  const char* titleKey = "DISABLE_STATE_SIMPLE_TITLE";
  LocalizedStringPtr content;
  if (state == S::OnExpedition) {
    titleKey = "DISABLE_STATE_ON_EXPEDITION_TITLE";
    content = kelmora::_T("DISABLE_STATE_ON_EXPEDITION_CONTENT",
                          "This building cannot be disabled because an expedition is in progress");
  } else if (state == S::ClaimingLoot) {
    titleKey = "DISABLE_STATE_CLAIMING_LOOT_TITLE";
    content = kelmora::_T("DISABLE_STATE_CLAIMING_LOOT_CONTENT", "Please wait until the workers bring loot to the main ship.");
  } else if (state == S::ExpeditionFinished) {
    titleKey = "DISABLE_STATE_CLAIM_LOOT_TITLE";
    content = kelmora::_T("DISABLE_STATE_CLAIM_LOOT_CONTENT", "Please claim loot first.");
  } else {
    content = kelmora::_T("DISABLE_STATE_SIMPLE_CONTENT",
                          "This building cannot be disabled because of its current state, please wait or select proper "
                          "option in building information to enable this function.");
  }
  message(kelmora::_T(titleKey, "Cannot disable this building"), content, {button(Popup::Style::SAND, ok())});
  return true;
}

// Applies to building sites only. Unlike the enable button, this one shows the present state, so a
// prioritized site reads "! Priority !" after the click.
void SelectionController::_onTogglePriorityButton() {
  crumb("clicked _onTogglePriorityButton");
  auto site = std::dynamic_pointer_cast<colony::Foundation>(getSelected());
  if (!site) return;
  site->togglePriority();
  if (_togglePriorityButton) {
    const bool high = site->isPrioritized();
    _togglePriorityButton->setString(BottomButton::LABEL, high
                                                              ? kelmora::_T("BOTTOM_BUTTON_PRIORITIZED", "! Priority !")->get()
                                                              : kelmora::_T("BOTTOM_BUTTON_PRIORITY", "Priority")->get());
    _togglePriorityButton->setSkin(high ? "priority_high" : "priority_normal");
  }
  _buildingSelectionInfo->updateBuildingPanel();
}

// Takes the building from the button rather than from the selection. An ExtendableBuilding that is
// full or already building an extension gets a refusal, and any other owner goes straight to the
// callback.
void SelectionController::_onExtendButton(const ObjectRef& owner) {
  crumb("clicked _onExtendButton: " + (owner ? owner->getId().asString("") : std::string()));
  if (!owner) return;
  if (auto extendable = std::dynamic_pointer_cast<korvane::ExtendableBuilding>(owner)) {
    if (extendable->hasMaxExtensions()) {
      message(kelmora::_T("BUILDING_EXTENSION_FULL_TITLE", "Can't build extension"),
              kelmora::_T("BUILDING_EXTENSION_FULL_CONTENT", "This building already has the maximum number of extensions."),
              {button(Popup::Style::SAND, ok())});
      return;
    }
    if (extendable->isConstructingExtension()) {
      message(kelmora::_T("BUILDING_EXTENSION_BUILDING_ALREADY_TITLE", "Can't build extension"),
              kelmora::_T("BUILDING_EXTENSION_BUILDING_ALREADY_CONTENT", "Construction of another extension is in progress."),
              {button(Popup::Style::SAND, ok())});
      return;
    }
  }
  // The choice and placing of the extension are left to whoever set this callback. With none set,
  // the click has no effect.
  if (_onExpandCallback) _onExpandCallback(owner);
}

void SelectionController::_onBuildShipyardExtensionButton(const std::string& id) {
  crumb("clicked _onBuildShipyardExtensionButton: " + id);
  const auto shipyards = GameWorld::instance().getMapObjectsOfInstance(colony::Shipyard::staticClass());
  if (shipyards.empty()) return;
  // The first shipyard on the map becomes the owner of the new site, whatever is selected.
  const ObjectRef shipyard = shipyards.front();
  const bool food = id == "space_food_factory";
  // Only the two known ids pass, so no event is fired for another one.
  if (!food && id != "fusion_cells_factory") return;
  kelmora::Events::instance().fire(food ? GameWorld::EVENTS::SPACE_FOOD_FACTORY_BUILT
                                        : GameWorld::EVENTS::FUSION_CELL_FACTORY_BUILT);
  placeAtCataloguePosition(id, shipyard);
}

void SelectionController::_onSpaceStationButton() {
  crumb("clicked _onSpaceStationButton");
  // The same screen serves the ship and the station. True is passed for the station, while
  // openShipDesigner passes false.
  if (auto* space = GameWorld::instance().getSpaceScreens()) space->showShipDesigner(true, Value());
}

void SelectionController::_onSpaceStationBuildButton() {
  crumb("clicked _onSpaceStationBuildButton");
  deselect();
  auto& game = GameWorld::instance();
  // From now on _populateLayout gives the shipyard the progress button instead of the build
  // button. The save follows the trigger so that it includes it.
  if (const auto& player = game.getPlayer()) player->setPermanentTrigger("spacestation_started_building");
  if (SyncRequests* sync = game.getSyncRequests()) sync->save();
}

namespace {
// Walks from the HUD to the shop and gives null if a link on the way is missing, so callers test
// only the result.
std::shared_ptr<ShopController> shopOf(HudController* hud) {
  const auto& bottom = hud ? hud->getMainBottomHud() : nullptr;
  const auto& menu = bottom ? bottom->getBuildMenuController() : nullptr;
  return menu ? menu->getShopController() : nullptr;
}
}  // namespace

// Either source is enough: the shop's own restrictions or the flag kept here. Clearing the flag
// therefore does not lift restrictions set by the shop.
bool SelectionController::areRestrictionsEnabled() const {
  if (auto shop = shopOf(_hud); shop && shop->areRestrictionsEnabled()) return true;
  return _restrictionsEnabled;
}

void SelectionController::_onRechargeExoskeletonsButton() {
  crumb("clicked _onRechargeExoskeletonsButton");
  auto& game = GameWorld::instance();
  const auto& player = game.getPlayer();
  if (!player) return;
  // The price is read before the trigger is set further down. The first recharge therefore costs
  // 0, and later ones cost the configured price, or 3 without one.
  const double price = trigger(PERMANENT_TRIGGER_PAID_EXOSKELETON_RECHARGES)
                           ? kelmora::config()["exoskeleton_instant_recharge_credit_cost"].asNumber(3)
                           : 0;
  if (!player->hasCredits(price)) {
    HudController* hud = _hud;
    auto popup = std::make_shared<NotEnoughPopup>();
    popup->initialize(
        kelmora::_T("NOT_ENOUGH_CREDITS_FOR_INSTANT_RECHARGE", "Not enough Credits for instant recharge"), 0, 0,
        kelmora::_T("GET_MORE", "Get more"), false,
        [hud](const std::shared_ptr<NotEnoughPopup>&) {
          // The shop opens on its credits tab and stays there.
          auto shop = shopOf(hud);
          // The tab is chosen before the menu rolls out, so that it opens there, and switching is
          // locked only afterwards.
          if (shop) shop->setLastSavedTab(Value("inapps"));
          if (hud && hud->getMainBottomHud() && hud->getMainBottomHud()->getBuildMenuController())
            hud->getMainBottomHud()->getBuildMenuController()->rolloutAppear();
          if (shop) shop->setCanSwitchTabs(false);
          return true;
        },
        {}, {}, "state_not_enough_credits");
    popup->show();
    return;
  }
  // Remembered before anything changes, because the selection is dropped and restored at the end.
  auto object = getSelected();
  player->deductCredits(price, Value("recharge_exoskeletons"));
  if (auto warehouse = std::dynamic_pointer_cast<colony::MainWarehouse>(game.getMainWarehouse())) {
    for (const auto& [number, exoskeleton] : warehouse->getExoskeletons()) {
      if (!exoskeleton) continue;
      // The old state must be read before recharging. Only an exoskeleton that goes from unusable
      // to usable makes the warehouse stop its constructor without one.
      const bool wasUsable = exoskeleton->isUsable();
      exoskeleton->recharge(exoskeleton->getMaxPower());
      if (!wasUsable && exoskeleton->isUsable()) warehouse->stopNonExoskeletonConstructor();
    }
    if (auto spine = warehouse->getMainSpine()) {
      // Resets the skeleton to its setup pose, and the zero-length updates then apply the new
      // state without advancing time.
      spine->setToSetupPose();
      spine->update(0);
    }
    warehouse->update(0);
  }
  // Sites work out their efficiency again, since more exoskeletons can be usable now.
  for (const auto& site : game.getMapObjectsOfInstance(korvane::Foundation::staticClass())) {
    if (auto foundation = std::dynamic_pointer_cast<colony::Foundation>(site)) foundation->_recalculateEfficiency();
  }
  player->setPermanentTrigger(PERMANENT_TRIGGER_PAID_EXOSKELETON_RECHARGES, true);
  if (auto s = selector(); s && object) {
    // Selecting the object again refreshes its buttons, as the recharge button depends on the
    // trigger and the charges that have just changed.
    s->deselect();
    s->select(object);
  }
  kelmora::Events::instance().fire(EVENT_RECHARGED_EXOSKELETONS);
}

void SelectionController::_onRepairButton() {
  crumb("clicked _onRepairButton");
  deselect();
  // The hangar owns the repair: its rule, its popup, its placement and the map's answer.
  colony::Hangar::repairCrashedShip();
}

void SelectionController::_onStorageFull() {
  message(kelmora::_T("STORAGE_FULL_TITLE", "No space in warehouses"),
          kelmora::_T("STORAGE_FULL_TEXT",
                      "You\u2019re out of storage space!\nBuild more Logistic Centers, or increase the consumption of goods "
                      "you have plenty of. You can also sell your excess at the market to free up space in the warehouses."),
          {button(Popup::Style::SAND, kelmora::_T("OK", "OK"))}, -15);
}

// Checks the trigger itself because it can be called without the button. The result tells whether
// the ship may be opened at all, and is true even if there are no space screens to show it.
bool SelectionController::openShipDesigner() {
  crumb("clicked _onCustomizeShip");
  if (!trigger(PERMANENT_TRIGGER_CAN_HAVE_SHIP_BUTTON)) return false;
  deselect();
  if (auto* space = GameWorld::instance().getSpaceScreens()) space->showShipDesigner(false, Value());
  return true;
}

// The number of soldiers that can really fight: the smallest of the available people, the weapons
// and the configured cap. With 12 people, 8 weapons and a cap of 100 it is 8. Without an economy
// it is 0.
int SelectionController::attackStrength() {
  auto& game = GameWorld::instance();
  int soldiers = 0;
  for (const auto& unit : game.getUnits()) {
    auto peep = std::dynamic_pointer_cast<Peep>(unit);
    // People marked _isFtuePeep or not allowed to leave do not count as soldiers.
    if (peep && !peep->_isFtuePeep && peep->isAllowedToLeave()) ++soldiers;
  }
  EconomyData* economy = game.getEconomy();
  const int weapons = economy ? static_cast<int>(economy->getWeaponCount()) : 0;
  const int cap = static_cast<int>(kelmora::config()["max_soldiers"].asNumber(100));
  return std::min({soldiers, weapons, cap});
}

// Looks up the chance in percent by hive size and number of soldiers. For 45 soldiers the row is 1
// + 2 * 1 + 1 = 4, which gives 90, 60 or 25 for a small, medium or big hive. An unknown hive name
// gives 0.
int SelectionController::_calculateWinningChance(int n, const std::string& hiveName) {
  // Strength rows: below 30, 30, 31-39, 40, 41-49, 50, 51-59, 60, 61-69, 70, 71-79, 80, above 80.
  static constexpr int SMALL[] = {10, 30, 50, 65, 90, 95, 100, 100, 100, 100, 100, 100, 100};
  static constexpr int MEDIUM[] = {5, 15, 30, 40, 60, 70, 90, 90, 90, 95, 100, 100, 100};
  static constexpr int BIG[] = {0, 5, 10, 15, 25, 25, 25, 30, 60, 60, 60, 75, 90};
  const int* column = hiveName == "Small Hive" ? SMALL : hiveName == "Medium Hive" ? MEDIUM : hiveName == "Big Hive" ? BIG : nullptr;
  if (!column) return 0;
  // The three branches must cover rows 0 to 12 exactly, as each column has 13 entries. At the
  // edges, 30 gives row 1, 79 gives row 10, 80 gives row 11 and 81 gives row 12.
  int row;
  if (n < 30) {
    row = 0;
  } else if (n > 80) {
    row = 12;
  } else {
    // Every tenth has its own row, between them one row per decade.
    row = 1 + 2 * ((n - 30) / 10) + ((n % 10) ? 1 : 0);
  }
  return column[row];
}

void SelectionController::_onAttack() {
  const int strength = attackStrength();
  auto hive = std::dynamic_pointer_cast<AlienHive>(getSelected());
  EconomyData* economy = GameWorld::instance().getEconomy();
  const bool weapons = economy && economy->getWeaponCount() > 0;
  // A strength above zero already implies at least one weapon, so weapons are looked at only to
  // choose between the two refusals below.
  if (strength > 0 && hive) {
    auto content = kelmora::_T("ALIEN_HIVE_POPUP_CONTENT",
                               "You have ${soldiers} available soldiers. The chance to win the battle is around ${chances}%. "
                               "Are you sure you want to attack this hive?");
    content->format(Value::record({{"soldiers", strength}, {"chances", _calculateWinningChance(strength, hive->getName())}}));
    // The hive is held weakly, so Yes does nothing if it has gone in the meantime. The strength is
    // copied, so the battle starts with the number of soldiers the player was shown.
    std::weak_ptr<AlienHive> target = hive;
    message(kelmora::_T("ALIEN_HIVE_POPUP_TITLE", "Attack Aliens!"), content,
            {button(Popup::Style::RED, kelmora::_T("ALIEN_HIVE_POPUP_NO", "No")),
             button(Popup::Style::GREEN, kelmora::_T("ALIEN_HIVE_POPUP_YES", "Yes"), [target, strength] {
               auto h = target.lock();
               auto* battle = GameWorld::instance().getGroundBattle();
               if (h && battle) battle->startHiveBattle(h, strength);
             })});
  } else if (weapons) {
    message(kelmora::_T("NO_PEEPS_TITLE", "No Citizens"),
            kelmora::_T("NO_PEEPS_CONTENT", "You don't have any citizens to launch an attack on a hive!"),
            {button(Popup::Style::GREEN, ok())});
  } else {
    message(kelmora::_T("NOT_ENOUGH_WEAPONS_TITLE", "Missing items"),
            kelmora::_T("NOT_ENOUGH_WEAPONS_CONTENT", "You don't have weapons to attack this hive"),
            {button(Popup::Style::GREEN, ok())});
  }
}

}  // namespace korvane
