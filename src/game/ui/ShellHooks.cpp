/*
 * Fills the UiHooks table with lambdas through which code below the UI reaches popups, the HUD and
 * the build menu. They capture nothing at installation, so one installation also serves a world
 * built later. The refresh hooks walk from the world to their target and stop at the first missing
 * link. The message hooks build a popup and show it in the same call, while those that return a
 * new object leave showing it to the caller.
 */
#include "game/ui/ShellHooks.h"

#include <memory>
#include <string>
#include <vector>

#include "game/core/AdsController.h"
#include "game/core/GameWorld.h"
#include "game/core/UiHooks.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/tools/FormatHelpers.h"
#include "game/ui/WindowController.h"
#include "game/ui/popups/WatchAdButton.h"
#include "game/ui/hud/BuildMenuController.h"
#include "game/ui/hud/BuildingSelectionInfo.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/hud/MainBottomHud.h"
#include "game/ui/hud/RoadDesignerHud.h"
#include "game/ui/hud/SelectionController.h"
#include "game/ui/hud/marketplace/MarketplaceHud.h"
#include "game/ui/popups/ChestClaimPopup.h"
#include "game/ui/popups/DailygoalsPopup.h"
#include "game/ui/popups/MerchantPopup.h"
#include "game/ui/popups/NotEnoughPopup.h"
#include "game/ui/popups/Popup.h"
#include "game/ui/popups/SimulationPopup.h"
#include "game/ui/popups/UserDataConflictPopup.h"

namespace korvane {

using kelmora::Value;

namespace {
// Folds the checks for the world, the HUD and the bottom HUD into one null result, so the hooks
// that need the menu test a single pointer.
std::shared_ptr<BuildMenuController> buildMenu() {
  if (!GameWorld::exists()) return nullptr;
  const auto& hud = GameWorld::instance().getHudController();
  if (!hud || !hud->getMainBottomHud()) return nullptr;
  return hud->getMainBottomHud()->getBuildMenuController();
}
}  // namespace

// Entries are assigned, not appended, so installing again replaces them, and an entry assigned
// afterwards by other code wins.
void installShellHooks() {
  AdsController::setButtonMaker(WatchAdButton::create);
  auto& hooks = UiHooks::get();
  hooks.refreshSelectionPanel = [](const kelmora::MapObject& building) {
    // Every refresh of every building asks, thousands in a load, and nearly always no panel
    // shows: the HUD is held only while its panel is brought up to date.
    if (!GameWorld::exists()) return;
    // Bound by reference so that the common early exits do not copy the shared pointer.
    const auto& shown = GameWorld::instance().getHudController();
    if (!shown || !shown->getSelectionController()) return;
    auto& info = shown->getSelectionController()->getBuildingSelectionInfo();
    if (!info.isVisible()) return;
    // This copy keeps the HUD alive through the update even if the world lets go of it meanwhile;
    // info is a reference reached through that HUD.
    const auto hud = shown;
    // Compared by address, so a refresh of another building leaves the open panel alone.
    if (info.getBuilding().get() == &building) info.updateBuildingPanel();
  };
  hooks.showStationTimeLeft = [](double secondsLeft) {
    if (!GameWorld::exists()) return;
    const auto& hud = GameWorld::instance().getHudController();
    if (!hud || !hud->getSelectionController()) return;
    // A bottom layout without the timer button is normal here, and the time is then dropped.
    if (auto button = hud->getSelectionController()->getBottomLayout().getButtonById("spacestation_timer"))
      button->setText(kelmora::_::simpleTime(secondsLeft, 2));
  };
  hooks.updateBuildMenuIndicators = [] {
    if (auto menu = buildMenu()) menu->updateIndicators();
  };
  hooks.refreshDailygoalsPopup = [] {
    auto menu = buildMenu();
    // Both a missing menu and a popup that does not exist or has another type end in null, so a
    // refresh never creates the popup.
    if (auto popup = menu ? std::dynamic_pointer_cast<DailygoalsPopup>(menu->getDailygoalsPopup()) : nullptr) popup->refresh();
  };
  hooks.refreshMarketplaceItem = [](const Value& slotId) {
    auto menu = buildMenu();
    if (auto window = menu ? std::dynamic_pointer_cast<MarketplaceHud>(menu->getMarketplaceHud()) : nullptr)
      window->refreshItem(slotId);
  };
  hooks.showNotEnoughSpacecash = [](double price, const std::string& reason) {
    MarketplaceHud::showNotEnoughSpacecash(price, reason);
  };
  hooks.pushPopup = [](const std::shared_ptr<kelmora::Object>& popup) {
    if (!GameWorld::exists()) return;
    // A chest made for the window stack (the hive's reward) goes there.
    auto chest = std::dynamic_pointer_cast<ChestClaimPopup>(popup);
    // Anything that is not a chest fails the cast and goes to the popup stack; only a chest whose
    // isPopup is false goes to the window stack.
    const auto& stack = chest && !chest->isPopup() ? GameWorld::instance().getWindowController()
                                                    : GameWorld::instance().getPopupController();
    if (stack) stack->push(popup);
  };
  hooks.showSystemMessage = [](kelmora::LocalizedStringPtr title, kelmora::LocalizedStringPtr text) {
    // The empty last member means the button has no callback of its own.
    std::vector<Popup::Button> buttons{{"ok", Popup::Style::GREEN, kelmora::_T("OK", "OK"), {}}};
    std::make_shared<Popup>(std::move(title), std::move(text), std::move(buttons), true)->show("system");
  };
  hooks.showWindowMessage = [](kelmora::LocalizedStringPtr title, kelmora::LocalizedStringPtr text) {
    std::vector<Popup::Button> buttons{{"ok", Popup::Style::SAND, kelmora::_T("DIALOG_OK", "OK"), {}}};
    auto popup = std::make_shared<Popup>(std::move(title), std::move(text), std::move(buttons));
    // It must become a window before it is shown, which is why the popup is built first and not
    // shown in one expression as in the neighbouring hooks.
    popup->makeWindow().show();
  };
  hooks.newChestClaimPopup = [](const Value& chestType, const Value& skin, std::function<void()> done) {
    // The hive's chest shows on the window stack, under the battle's result popup.
    const bool isPopup = chestType != Value(ChestClaimPopup::CHEST_TYPE::HiveReward);
    // The flag decides where pushPopup later puts the chest: false for HiveReward, true for every
    // other type.
    return std::make_shared<ChestClaimPopup>(chestType, skin, isPopup, std::move(done));
  };
  hooks.showNotEnough = [](kelmora::LocalizedStringPtr text) { std::make_shared<NotEnoughPopup>(std::move(text))->show(); };
  hooks.showWarning = [](kelmora::LocalizedStringPtr title, kelmora::LocalizedStringPtr text) {
    std::vector<Popup::Button> buttons{{"ok", Popup::Style::RED, kelmora::_T("OK", "OK"), {}}};
    std::make_shared<Popup>(std::move(title), std::move(text), std::move(buttons))->show();
  };
  hooks.showMessage = [](kelmora::LocalizedStringPtr title, kelmora::LocalizedStringPtr text, const std::string& style,
                        bool closeControl) {
    std::vector<Popup::Button> buttons{{"ok", style, kelmora::_T("OK", "OK"), {}}};
    // Popup takes the opposite flag, so closeControl is inverted: false here passes true, the same
    // value the system messages use.
    std::make_shared<Popup>(std::move(title), std::move(text), std::move(buttons), !closeControl)->show();
  };
  hooks.restoreBuildingPlacement = [](const Value& menuState) {
    if (auto menu = buildMenu()) menu->restoreMenuState(menuState);
  };
  hooks.startBuying = [](const std::string& buildingId) {
    if (auto menu = buildMenu()) menu->_startBuying(buildingId);
  };
  // The return type is spelled out because the branches return nullptr and a RoadDesignerHud
  // pointer, from which a lambda cannot deduce one type.
  hooks.newRoadDesignerView = []() -> std::shared_ptr<RoadDesignerView> {
    if (!GameWorld::exists()) return nullptr;
    const auto& hud = GameWorld::instance().getHudController();
    // Callers must expect null when there is no world or no HUD.
    return hud ? std::make_shared<RoadDesignerHud>(hud->getLayer(), hud) : nullptr;
  };
  hooks.newMerchantPopup = [] { return std::make_shared<MerchantPopup>(); };
  hooks.newSimulationPopup = [](const Value& produced, const Value& eaten) {
    return std::make_shared<SimulationPopup>(produced, eaten);
  };
  hooks.showSystemChoice = [](kelmora::LocalizedStringPtr title, kelmora::LocalizedStringPtr text,
                              std::vector<UiHooks::SystemButton> choices) {
    std::vector<Popup::Button> buttons;
    // The loop variable is a non-const reference so that each action is really moved out of the
    // list, which the hook owns by value. Buttons keep the order of the choices.
    for (auto& choice : choices) {
      // A callback that does not answer true closes the popup after the action.
      buttons.push_back({choice.id, choice.style, choice.title, [action = std::move(choice.action)] {
                           // A choice may come without an action; calling an empty std::function
                           // would throw.
                           if (action) action();
                           return false;
                         }});
    }
    std::make_shared<Popup>(std::move(title), std::move(text), std::move(buttons), true)->show("system");
  };
  // Both callbacks are handed over to the popup, and this hook calls neither.
  hooks.showDataConflict = [](const Value& answer, std::function<void()> keepLocal, std::function<void()> useServer) {
    std::make_shared<UserDataConflictPopup>(answer, std::move(keepLocal), std::move(useServer))->show("system");
  };
}

}  // namespace korvane
