/*
 * Turns a tap on one of three touch regions into repairing and launching, launching as is, or
 * backing out. open() builds the popup, hands it the launch action and shows it; initialize()
 * reads the ship's health a single time and settles the wrecked flag, on which both layout and
 * texts depend. The taps reach fix(), launch() and dismiss(), which end in finish(), where the
 * popup closes before the launch action runs. While shown it is registered with the world as a UI
 * object, and update() rewrites the cost.
 */
#include "game/space/ShipDamagedPopup.h"

#include <cmath>
#include <utility>

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/ShipInfoHolder.h"
#include "game/ui/hud/UIHelper.h"
#include "game/ui/popups/NotEnoughPopup.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/localization/LocalizedString.h"
#include "kelmora/foundation/system/AudioService.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/ui/nui/NUI.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;

namespace {

// Without a world, a player or a ship the health counts as 1, so the default threshold raises no
// warning.
double health() {
  const auto& player = GameWorld::exists() ? GameWorld::instance().getPlayer() : nullptr;
  return player && player->getShip() ? player->getShip()->getShipHealth() : 1;
}

// Rounds up, so a cost of 12.1 reads 13 and a small remainder does not show as 0. Infinity and NaN
// are caught first, because converting them to an integer is undefined.
std::string formatCost(double cost) {
  if (!std::isfinite(cost)) return "0";
  return std::to_string(static_cast<long long>(std::ceil(cost)));
}

}  // namespace

bool ShipDamagedPopup::isShipDamaged() {
  return health() <= kelmora::config()["low_ship_health_percentage"].asNumber(0.6);
}

std::shared_ptr<ShipDamagedPopup> ShipDamagedPopup::open(std::function<void()> launch) {
  auto popup = std::make_shared<ShipDamagedPopup>();
  popup->initialize(std::move(launch));
  popup->show();
  return popup;
}

ShipDamagedPopup::~ShipDamagedPopup() = default;

void ShipDamagedPopup::initialize(std::function<void()> callback) {
  _callback = std::move(callback);
  if (GameWorld::exists() && GameWorld::instance().getPlayer()) _ship = GameWorld::instance().getPlayer()->getShip();
  const double h = _ship ? _ship->getShipHealth() : 1;
  // Must be settled before _createLayout(), which picks the state animation from it. It stays as
  // decided here while the popup is open, even though the cost is refreshed.
  _wrecked = h <= kelmora::config()["ship_wrecked"].asNumber(0.05);
  _createLayout();
  if (_wrecked) {
    setText("TITLE", kelmora::_T("SHIP_WRECKED_TITLE", "Your ship is wrecked!")->get());
    setText("EXPLANATION", kelmora::_T("SHIP_WRECKED_DESCRIPTION",
                                       "Your ship is completely wrecked! You can't play until it's at least a bit repaired.")
                               ->get());
  } else {
    setText("TITLE", kelmora::_T("SHIP_DAMAGED_TITLE", "Your ship is damaged!")->get());
    setText("EXPLANATION",
            kelmora::_T("SHIP_DAMAGED_DESCRIPTION",
                        "Your ship is badly damaged! Are you sure you want to launch the campaign mission?")
                ->get());
  }
  setText("HEALTH", kelmora::_T("HEALTH", "Health")->get());
  // Rounded down, with a hair of slack so that 0.29 (stored as 0.2899...) reads 29.
  setText("HEALTH_PERCENTAGE", std::to_string(static_cast<long long>(std::floor(h * 100 + 1e-9))) + "%");
  setText("FIX", kelmora::_T("SHIP_DAMAGED_FIX", "Fix & launch")->get());
  setText("LAUNCH", kelmora::_T("SHIP_DAMAGED_LAUNCH", "Launch")->get());
  setText("COST", formatCost(_ship ? _ship->getShipRepairCost() : 0));
}

void ShipDamagedPopup::_createLayout() {
  auto region = [](const char* slot, const char* sound) {
    return Value::record({{"expand", Value::list({slot})}, {"sound", sound}, {"highlight", true}});
  };
  const Value body = Value::record(
      {{"id", _id},
       {"size", NUI::ScreenSize()},
       {"flags", NUI::Flags::TouchBlock},
       {"spine", Value::record({{"file", SKELETON},
                                {"flags", int(kelmora::spine::SpineObject::DefaultShowHide)},
                                {"animations", Value::record({{"show", Value::list({"appear", _wrecked ? "state_wrecked" : "state_damaged"})},
                                                              {"hide", "disappear"}})},
                                {"touch", Value::record({{FIX, region(FIX, "fix")},
                                                         {LAUNCH, region(LAUNCH, "launch")},
                                                         {CLOSE, region(CLOSE, "close")}})}})}});
  _view = NUI::create(Value::record({{"priority", 4000},
                                     {"scaler", NUI::Scaler::Popups},
                                     {"size", NUI::ScreenSize()},
                                     {"flags", NUI::Flags::TouchBlock},
                                     {"children", Value::list({body, UIHelper::underlayer()})}}));
}

void ShipDamagedPopup::_wire() {
  if (_wired) return;
  _wired = true;
  auto body = getBody();
  if (!body || !body->getSpine()) return;
  // The handlers live in the skeleton this popup owns through its view, so a shared pointer in
  // them would keep the popup alive in a cycle.
  std::weak_ptr<Popup> weak = kelmora::sharedFrom(static_cast<Popup*>(this));
  auto bind = [&](const char* region, void (ShipDamagedPopup::*action)()) {
    body->getSpine()->onTouch(region, Value(), Value(), [weak, action](const kelmora::TouchPtr&) {
      if (auto self = std::static_pointer_cast<ShipDamagedPopup>(weak.lock())) ((*self).*action)();
      return Value(true);
    });
  };
  bind(FIX, &ShipDamagedPopup::fix);
  bind(LAUNCH, &ShipDamagedPopup::launch);
  bind(CLOSE, &ShipDamagedPopup::dismiss);
}

void ShipDamagedPopup::setText(const std::string& tag, const std::string& text) {
  // Kept besides the skeleton's own string, so getText() can answer even when the body has no
  // skeleton.
  _texts[tag] = text;
  if (auto s = UIHelper::skeletonOf(getBody())) s->setString(tag, Value(text));
}

std::string ShipDamagedPopup::getText(const std::string& tag) const {
  auto it = _texts.find(tag);
  return it == _texts.end() ? std::string() : it->second;
}

void ShipDamagedPopup::show(const kelmora::platform::gfx::LayerPtr& layer, const Value& args) {
  Popup::show(layer, args);
  // The flag pairs adding with removing: showing twice registers once, and hide() removes only
  // what was added.
  if (!_inUiLoop && GameWorld::exists()) {
    _inUiLoop = true;
    GameWorld::instance().addUIObject(sharedFrom(this));
  }
}

void ShipDamagedPopup::hide() {
  if (_inUiLoop && GameWorld::exists()) {
    _inUiLoop = false;
    GameWorld::instance().removeUIObject(sharedFrom(this));
  }
  Popup::hide();
}

void ShipDamagedPopup::update(double) {
  if (_ship) setText("COST", formatCost(_ship->getShipRepairCost()));
}

void ShipDamagedPopup::finish(bool runLaunch) {
  // Closing may release the last other owner, so this pointer keeps the popup alive to the end of
  // the method. The action is copied out so that it can run after close().
  const auto self = sharedFrom(this);
  auto callback = _callback;
  close();
  if (runLaunch && callback) callback();
}

void ShipDamagedPopup::fix() {
  if (!isOpen()) return;
  // A wrecked ship may take this way, since the repair comes before the launch. When the attempt
  // fails, the warning stays open under the dialog and can be tried again.
  if (_ship && _ship->attemptManualShipRepair()) {
    finish(true);
    return;
  }
  auto dialog = std::make_shared<NotEnoughPopup>();
  dialog->initialize(kelmora::_T("NOT_ENOUGH_CREDITS_FOR_REPAIR", "Not enough Credits for repair"), 0, 0,
                     kelmora::_T("OK", "OK"), false,
                     [](const std::shared_ptr<NotEnoughPopup>&) { return false; }, {}, Value(), "state_not_enough_credits");
  dialog->show();
}

void ShipDamagedPopup::launch() {
  // The launch region exists in a wrecked ship's layout too, so the refusal has to happen here.
  if (!isOpen() || _wrecked) return;
  finish(true);
}

void ShipDamagedPopup::dismiss() {
  if (!isOpen()) return;
  finish(false);
}

}  // namespace korvane
