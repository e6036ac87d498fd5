/*
 * Draws a popup on the settings skeleton and carries out the effects of its switches and buttons
 * on the running game. The constructor only builds the panels; the first show calls _wire, which
 * adds the touch handler, the switches and the buttons. Presses come back through weak pointers to
 * the set methods and the button actions. The three flags hold the switch states, and production
 * and movement compare against them so that a rescale happens only on a real change.
 */
#include "game/ui/popup/CheatPanel.h"

#include "game/colony/buildings/ProductionBuilding.h"
#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/ShipInfoHolder.h"
#include "game/core/SyncRequests.h"
#include "game/core/items/ProductionBuffer.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/UIHelper.h"
#include "game/ui/hud/buildings/BottomButton.h"
#include "game/workers/peeps/Peep.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/system/AudioService.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/ui/nui/NUI.h"
#include "platform/core/Random.h"

namespace korvane {

namespace {

using kelmora::Value;
using kelmora::nui::NUI;
using kelmora::nui::PanelPtr;
using kelmora::spine::SpineObject;

kelmora::LoggerHandle clog("korvane.ui.popup.CheatPanel");

Value tag(const char* text) { return Value::record({{"string", text}}); }

// The switches sit over the settings skeleton's music, sound and stock-information rows.
struct SwitchRow {
  // The id names the switch in createSwitch and picks the setter in _wire; labelSlot is the
  // skeleton's text slot that _setLabel rewrites with the on or off text.
  const char* id;
  const char* labelSlot;
  const char* on;
  const char* off;
  std::array<double, 2> offset;
};
// The rows sit 120 apart: 190, 70, -50. A new row also needs its own branch in _wire, where each
// id other than music and sound falls through to item duping.
constexpr SwitchRow SWITCHES[] = {
    {"music", "MUSIC_TXT", "Production x5", "Production x1", {300, 190}},
    {"sound", "SOUNDS_TXT", "Movement x5", "Movement x1", {300, 70}},
    {"stockInfo", "SHOW_STOCK_INFO", "Item Duping Enabled", "Item Duping Disabled", {300, -50}},
};

// Null for an unknown id; both callers check for it.
const SwitchRow* rowOf(const std::string& id) {
  for (const auto& row : SWITCHES) {
    if (id == row.id) return &row;
  }
  return nullptr;
}

// A bare pointer for use at once, not for keeping: null without a world or a player, and each
// button action has to check it.
Player* player() { return GameWorld::exists() ? GameWorld::instance().getPlayer().get() : nullptr; }

}  // namespace

const std::vector<std::string>& CheatPanel::BLANKED_ATTACHMENTS() {
  static const std::vector<std::string> names{
      "facebook_9_patch_center",   "facebook_9_patch_corner_45", "facebook_9_patch_corner_135",
      "facebook_9_patch_corner_225", "facebook_9_patch_corner_315", "facebook_9_patch_edge_0",
      "facebook_9_patch_edge_90",  "facebook_9_patch_edge_180",  "facebook_9_patch_edge_270",
      "facebook_additive",         "facebook_logo",              "google",
      "google_additive",           "google_icon",                "leaderboards",
      "leaderboards_additive",     "leaderboards_icon"};
  return names;
}

// An unknown id gives an empty text, never null.
const char* CheatPanel::label(const std::string& switchId, bool on) {
  const SwitchRow* row = rowOf(switchId);
  return row ? (on ? row->on : row->off) : "";
}

// No handlers here: they need sharedFrom(this), and no shared pointer owns the object until
// construction is over.
CheatPanel::CheatPanel() { _createLayout(); }

void CheatPanel::_createLayout() {
  Value tags = Value::record({{"POPUP_BIG_TITLE", tag("Cheat Panel")},
                              {"BOTTOM_TIP", tag("Tip: Cheating is bad for your health")},
                              {"GOOGLE_PLAY", tag("")},
                              {"LEADERBOARDS", tag("")},
                              {"LOG_IN_TO_FACEBOOK", tag("")}});
  // The off texts match the flags, which all start as false.
  for (const auto& row : SWITCHES) tags.set(row.labelSlot, tag(row.off));
  Value list = Value::record({{"id", "list"},
                              {"type", "List"},
                              {"priority", 30},
                              {"gap", 50},
                              {"pos", Value::list({0, -120})},
                              {"direction", NUI::Direction::Horizontal},
                              {"flow", NUI::Flow::Right}});
  Value settings = Value::record(
      {{"id", "settings"},
       {"size", NUI::ScreenSize()},
       {"flags", NUI::Flags::TouchBlock},
       {"spine", Value::record({{"file", SKELETON},
                                {"flags", int(SpineObject::DefaultShowHide)},
                                {"animations", Value::record({{"show", "appear"}, {"hide", "disappear"}})},
                                {"tags", tags},
                                {"touch", Value::record({{"settings_cancel", Value::record({{"sound", "click"}})}})}})},
       {"children", Value::list({list})}});
  // No priority of its own: the switches draw at an absolute priority above the skeleton.
  _view = NUI::create(Value::record({{"scaler", NUI::Scaler::Popups},
                                     {"size", NUI::ScreenSize()},
                                     {"children", Value::list({settings})}}));
  // Kept because the skeleton, the button list and the switches are all reached through this
  // panel; _wire does nothing without it.
  _settings = _view->find(Value("settings")).first;
  if (auto s = skeleton()) {
    // An empty prop draws nothing in the slot.
    for (const auto& name : BLANKED_ATTACHMENTS())
      s->setAttachment(name, Value(std::make_shared<kelmora::platform::gfx::Prop>()));
  } else {
    clog->warn("The cheat panel has no skeleton");
  }
}

PanelPtr CheatPanel::getList() const { return _settings ? _settings->find(Value("list")).first : nullptr; }

std::shared_ptr<SpineObject> CheatPanel::skeleton() const { return UIHelper::skeletonOf(_settings); }

// Runs its body once. Without the flag each show would add another set of switches and buttons on
// top of the old ones.
void CheatPanel::_wire() {
  if (_wired || !_settings) return;
  _wired = true;
  // The handlers live in panels and buttons that this object owns; a strong pointer in them would
  // form a cycle and nothing would be freed.
  std::weak_ptr<CheatPanel> weak = sharedFrom(this);
  if (auto spine = _settings->getSpine()) {
    spine->onTouch("settings_cancel", Value(), Value(), [weak](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) self->close();
      return Value(true);
    });
  }
  for (const auto& row : SWITCHES) {
    const std::string id = row.id;
    // Taken from the flags, not assumed off, since the setters are public and may have run before
    // the first show.
    bool start = id == "music" ? _production : id == "sound" ? _movement : _itemDuping;
    // Of the two callbacks, the first changes the game and the second only rewrites the label.
    UIHelper::instance().createSwitch(
        _settings, start, row.offset,
        [weak, id](bool on) {
          auto self = weak.lock();
          if (!self) return;
          if (id == "music") self->setProduction(on);
          else if (id == "sound") self->setMovement(on);
          else self->setItemDuping(on);
        },
        [weak, id](bool on) {
          if (auto self = weak.lock()) self->_setLabel(id, on);
        },
        id);
  }
  // Each button carries a pointer to a member function, so one loop can wire them all.
  struct ButtonRow {
    const char* text;
    const char* skin;
    void (CheatPanel::*action)();
  };
  const ButtonRow buttons[] = {{"<c:F22>1000 credits</c>", "upgrade", &CheatPanel::addCredits},
                               {"<c:888>Add Space Item</c>", "info", &CheatPanel::addSpaceItem},
                               {"<c:4C4>Repair Ship</c>", "ship", &CheatPanel::repairShip},
                               {"<c:33F>Enable PVP</c>", "disable", &CheatPanel::enablePvp}};
  auto list = getList();
  for (const auto& b : buttons) {
    // Copied out, because the buttons array is gone once _wire returns while the handler lives on.
    auto action = b.action;
    auto button = BottomButton::create(
        100, b.text, b.skin,
        [weak, action] {
          if (auto self = weak.lock()) ((*self).*action)();
        },
        {}, "popups");
    if (list && button->getLayout()) list->add(button->getLayout());
    // Kept even when there is no list to place it in: show and hide go through this vector.
    _buttons.push_back(button);
  }
}

void CheatPanel::_setLabel(const std::string& switchId, bool on) {
  const SwitchRow* row = rowOf(switchId);
  if (auto s = skeleton(); s && row) s->setString(row->labelSlot, Value(on ? row->on : row->off));
}

void CheatPanel::show(const kelmora::platform::gfx::LayerPtr& layer, const Value&) {
  _layer = layer;
  // Has to come before the loop below, which on the first show would otherwise find no buttons.
  _wire();
  if (_view) _view->show(layer);
  for (const auto& button : _buttons) button->show(layer);
  kelmora::AudioService::instance().playSound("popup_open");
}

// Takes down the visuals only. The switch states, their effects and the wiring stay for the next
// show.
void CheatPanel::hide() {
  for (const auto& button : _buttons) button->hide();
  if (_view) _view->hide();
}

bool CheatPanel::handleTouch(const kelmora::TouchPtr& touch) { return _view && _view->handleTouch(touch); }

void CheatPanel::close() {
  // The popup stack belongs to the world; without one the panel can only hide itself.
  if (!GameWorld::exists()) {
    hide();
    return;
  }
  if (const auto& stack = GameWorld::instance().getPopupController()) stack->remove(sharedFrom(this));
}

void CheatPanel::tryDupeItem(const std::string& itemType) {
  if (!_itemDuping || !GameWorld::exists()) return;
  auto* economy = GameWorld::instance().getEconomy();
  if (!economy) return;
  // A table with one entry, the item type as key and 10 as amount. The recount follows the
  // addition so that it takes in the new items.
  economy->addMaterials(Value::record({{itemType, ITEMS_PER_DUPE}}));
  economy->recalculateItems();
}

// Switching on divides running durations by 5, switching off by 1/5: a duration of 60 becomes 12
// and then 60 again. The comparison with the old state matters, since a second "on" would
// otherwise turn 12 into 2.4.
void CheatPanel::setProduction(bool on) {
  if (on != _production && GameWorld::exists()) {
    const double divisor = on ? PRODUCTION_MULTIPLIER : 1 / PRODUCTION_MULTIPLIER;
    for (const auto& object : GameWorld::instance().getMapObjects()) {
      auto* building = dynamic_cast<colony::ProductionBuilding*>(object.get());
      if (!building) continue;
      for (const auto& buffer : building->getBuffers()) {
        if (buffer) buffer->divideDuration(divisor);
      }
    }
  }
  // Set after the comparison above, which needs the old state. This and the static multiplier are
  // set without a world too, so later buffers still follow the switch.
  _production = on;
  ProductionBuffer::setCheatProductionMultiplier(on ? std::optional<double>(PRODUCTION_MULTIPLIER) : std::nullopt);
}

// Works like setProduction but multiplies: a speed of 2 becomes 10, and the factor 1/5 brings it
// back to 2. Units that are not a Peep are passed over.
void CheatPanel::setMovement(bool on) {
  if (on != _movement && GameWorld::exists()) {
    const double factor = on ? MOVEMENT_MULTIPLIER : 1 / MOVEMENT_MULTIPLIER;
    for (const auto& unit : GameWorld::instance().getUnits()) {
      if (auto* peep = dynamic_cast<Peep*>(unit.get())) peep->multiplySpeed(factor);
    }
  }
  _movement = on;
  Peep::setCheatMovementMultiplier(on ? std::optional<double>(MOVEMENT_MULTIPLIER) : std::nullopt);
}

void CheatPanel::addCredits() {
  if (Player* p = player()) p->addCredits(1000);
}

void CheatPanel::addSpaceItem() {
  if (Player* p = player()) p->createShipItem();
}

void CheatPanel::repairShip() {
  Player* p = player();
  // Does nothing without a player or a ship.
  if (p && p->getShip()) p->getShip()->setShipHealth(1, true);
}

// Readiness is set first and stands on its own: with no ship or no names the ship just keeps its
// old name.
void CheatPanel::enablePvp() {
  if (!GameWorld::exists()) return;
  if (auto* sync = GameWorld::instance().getSyncRequests()) sync->setPvpReady(true);
  Player* p = player();
  if (!p || !p->getShip()) return;
  const Value names = kelmora::config()["peep_data"];
  const char* sex = kelmora::Random::next() < 0.5 ? "male" : "female";
  const Value first = names["firstNames"][sex];
  const Value last = names["lastNames"];
  // An empty list would give the draws below the crossed bounds 1 and 0.
  if (first.len() == 0 || last.len() == 0) {
    clog->warn("No names to give the ship");
    return;
  }
  // The lists are indexed from 1, hence the bounds 1 and the length.
  const Value a = first[static_cast<int>(kelmora::Random::nextInt(1, static_cast<std::int64_t>(first.len())))];
  const Value b = last[static_cast<int>(kelmora::Random::nextInt(1, static_cast<std::int64_t>(last.len())))];
  p->getShip()->getConfig().set("name", Value(a.toString() + " " + b.toString()));
}

}  // namespace korvane
