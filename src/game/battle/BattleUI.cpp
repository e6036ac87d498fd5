/*
 * Drives the battle panel at the bottom of the screen and the popups around it. The view is built
 * once, on the first show(), and reused by later battles; start() pushes it on the HUD and
 * finish() pops it before opening the result window. Numbers are pulled from the battle controller
 * and the hive on each update() and written into the skeleton by setText(). Surrendering goes
 * through a popup whose confirmation calls the controller's retreat().
 */
#include "game/battle/BattleUI.h"

#include <cstdio>

#include "game/core/GameWorld.h"
#include "game/battle/BattleController.h"
#include "game/colony/objects/AlienHive.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"
#include "kelmora/render/spine/SpineObject.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/popups/BattleResultPopup.h"
#include "game/ui/popups/Popup.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;

namespace {

// Expects a value already in percent: 62.5 becomes "62.5%", with one decimal.
std::string percentage(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f%%", value);
  return text;
}

}  // namespace

void BattleUI::start(const std::shared_ptr<AlienHive>& hive) {
  _hive = hive;
  _hud = GameWorld::instance().getHudController();
  // Set before update(), which would otherwise hide the stats and write no numbers.
  _inBattle = true;
  show();
  update();
}

void BattleUI::finish(bool victory) {
  const bool wasShown = _shown;
  _hive.reset();
  _inBattle = false;
  if (wasShown) hide();
  // Closes a retreat question left unanswered, so it cannot outlast the battle it asks about.
  if (_retreatPopup) {
    if (auto popup = std::dynamic_pointer_cast<Popup>(_retreatPopup)) popup->close();
    _retreatPopup.reset();
  }
  showResult(victory);
}

void BattleUI::showResult(bool victory) {
  auto popup = std::make_shared<BattleResultPopup>(victory);
  popup->makePopup().show();
  _resultPopup = popup;
}

void BattleUI::show() {
  if (!_view) {
    Value touch = Value::record({{"button_bg", Value::record({{"alpha", "surrender_additive"},
                                                             {"expand", Value::list({"button_bg", "surrender_additive"})},
                                                             {"expandvalue", 0.25},
                                                             {"sound", "click"}})}});
    Value stats = Value::record({{"id", "stats"},
                                 {"size", Value::list({300, 300})},
                                 {"align", NUI::Align::BottomLeft},
                                 {"spine", Value::record({{"file", SKELETON},
                                                          {"align", NUI::Align::BottomLeft},
                                                          {"touch", touch},
                                                          {"flags", int(kelmora::spine::SpineObject::DefaultShowHide)},
                                                          {"animations", Value::record({{"show", "appear"}, {"hide", "disappear"}})}})}});
    _view = NUI::create(Value::record({{"size", NUI::ScreenSize()}, {"scaler", NUI::Scaler::UI}, {"children", Value::list({stats})}}));
    _stats = _view ? _view->find("stats").first : nullptr;
    if (auto spine = _stats ? _stats->getSpine() : nullptr) {
      // Weak, because this object owns the view and the view holds the handler; a strong pointer
      // would form a cycle.
      std::weak_ptr<BattleUI> weak = std::static_pointer_cast<BattleUI>(shared_from_this());
      spine->onTouch("button_bg", Value(), Value(), [weak](const kelmora::TouchPtr&) {
        if (auto self = weak.lock()) self->surrender();
        return Value(true);
      });
    }
    // The fixed labels are written only when the view is built; the numbers are rewritten by
    // update().
    setText("TITLE_BATTLE_PROGRESS", Value(kelmora::_T("BATTLEUI_BATTLE_PROGRESS", "BATTLE PROGRESS")));
    setText("BUTTON_TEXT_SURRENDER", Value(kelmora::_T("BATTLEUI_SURRENDER", "SURRENDER")));
  }
  auto hud = _hud.lock();
  // Without a HUD nothing is pushed and _shown stays false, so hide() will not pop a panel that
  // belongs to something else.
  if (!_view || !hud) return;
  hud->pushBottomHud(_view);
  _shown = true;
}

void BattleUI::hide() {
  auto hud = _hud.lock();
  if (hud && _shown) hud->popBottomHud();
  _shown = false;
}

void BattleUI::update() {
  if (!_inBattle) {
    if (_stats) _stats->hide();
    return;
  }
  // The stats appear only once the view around them is showing, so update() has to be called again
  // after show().
  if (_stats && _view && _view->isShowing()) _stats->show();
  auto* battles = BattleController::ofWorld();
  auto hive = _hive.lock();
  // A missing controller or an expired hive reads as zero.
  setText("PEEP_NUMBER", Value(battles ? battles->peepsInBattle() : 0));
  setText("ALIEN_NUMBER", Value(hive ? hive->getTotalAlienAmount() : 0));
  setText("HIVE_PERCENTAGE", Value(percentage(hive ? hive->getHealthPercentage() : 0)));
}

void BattleUI::surrender() {
  std::vector<Popup::Button> buttons = {
      {"", Popup::Style::RED, kelmora::_T("RETREAT_POPUP_NO", "No"), [] { return false; }},
      {"", Popup::Style::GREEN, kelmora::_T("RETREAT_POPUP_YES", "Yes"), [] {
         // Looked up when the button is pressed, so a controller that is gone by then is skipped.
         if (auto* battles = BattleController::ofWorld()) battles->retreat();
         return false;
       }},
  };
  auto popup = std::make_shared<Popup>(kelmora::_T("RETREAT_POPUP_TITLE", "Retreat"),
                                       kelmora::_T("RETREAT_POPUP_CONTENT", "Are you sure you want to retreat from battle?"),
                                       std::move(buttons));
  popup->makePopup();
  // Kept so that finish() can close the popup.
  _retreatPopup = popup;
  if (const auto& popups = GameWorld::instance().getPopupController()) popups->push(popup);
}

void BattleUI::setText(const std::string& tag, const Value& text) {
  // Counts show as whole numbers; live texts as they read now.
  const Value shown = text.isNumber() ? Value(text.toString()) : text;
  // Recorded even when there is no skeleton to write to, so getText() still reports the latest
  // value.
  _texts.set(tag, text.isString() || text.isNumber() ? shown : Value(text.toString()));
  if (auto spine = _stats ? kelmora::nui::extendedSkeleton(_stats->getSpine()) : nullptr) spine->setString(tag, shown);
}

}  // namespace korvane
