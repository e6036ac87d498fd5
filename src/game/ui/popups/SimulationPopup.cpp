/*
 * Shows two scrollable grids of item widgets, one for positive amounts and one for negative ones,
 * and a detail card while an item is pressed. The constructor filters both amount tables, sizes
 * the grids from the result and fills them; touch handlers wait until the first show(), because
 * they need a weak pointer to the popup. At most one card is held at a time, in _card with its
 * item in _cardItem, and releasing the touch, hiding or destroying the popup takes it down through
 * closeCard().
 */
#include "game/ui/popups/SimulationPopup.h"

#include <algorithm>
#include <cmath>

#include "game/core/GameWorld.h"
#include "game/core/space/ShipInfoHelper.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/hud/ResourceController.h"
#include "game/ui/hud/UIHelper.h"
#include "game/ui/hud/buildings/IconUtil.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/system/AudioService.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/ui/nui/NUI.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;
using kelmora::nui::PanelPtr;

namespace {

constexpr double SCROLL_WIDTH = 1400;
constexpr double SCROLL_HEIGHT = 240;

Value tag(kelmora::LocalizedStringPtr text) { return Value::record({{"string", Value(std::move(text))}}); }

// The entries whose amount passes, by item type for a stable order.
std::vector<std::pair<std::string, double>> entries(const Value& amounts, bool produced) {
  std::vector<std::pair<std::string, double>> out;
  if (const auto* table = amounts.tablePtr()) {
    table->forEach([&](const Value& key, const Value& value) {
      // Infinity would pass the sign test below, so it is turned away here with NaN, non-numbers
      // and non-string keys.
      if (!key.isString() || !value.isNumber() || !std::isfinite(value.asNumber())) return;
      const double n = value.asNumber();
      // Zero passes neither way: {"ore": 12, "ice": 0, "food": -3} gives ore when produced is true
      // and food when it is false.
      if (produced ? n > 0 : n < 0) out.emplace_back(key.asString(), n);
    });
  }
  std::sort(out.begin(), out.end());
  return out;
}

Value scroll(const char* gridId, double y, int count) {
  // Rounds up, so a partly filled last row still counts: if COLUMNS were 5, 6 items would give (6
  // + 4) / 5 = 2 rows. An empty list gives 0 and is raised to 1.
  const int rows = std::max(1, (count + SimulationPopup::COLUMNS - 1) / SimulationPopup::COLUMNS);
  Value grid = Value::record({{"id", gridId},
                              {"type", "Grid"},
                              {"columns", SimulationPopup::COLUMNS},
                              {"rows", rows},
                              {"flow", NUI::Flow::DownRight},
                              {"cell", Value::list({IconUtil::ITEM_SIZE, IconUtil::ITEM_SIZE})}});
  return Value::record({{"id", std::string(gridId) + "_scroll"},
                        {"type", "Scroll"},
                        {"direction", NUI::Direction::Vertical},
                        {"clipping", true},
                        {"priority", 10},
                        {"pos", Value::list({0, y})},
                        {"size", Value::list({SCROLL_WIDTH, SCROLL_HEIGHT})},
                        {"children", Value::list({grid})}});
}

}  // namespace

std::string SimulationPopup::countText(double amount) { return ShipInfoHelper::getStatValueColor(amount, "DarkColours", true); }

SimulationPopup::SimulationPopup(Value produced, Value eaten) : _produced(std::move(produced)), _eaten(std::move(eaten)) {
  // The order matters: buildLayout() creates the grids that fill() looks up by id, and reads both
  // tables to size them.
  buildLayout();
  fill(_produced, true, _producedItems);
  fill(_eaten, false, _eatenItems);
}

SimulationPopup::~SimulationPopup() { closeCard(); }

void SimulationPopup::buildLayout() {
  const Value tags = Value::record(
      {{"POPUP_BIG_TITLE", tag(kelmora::_T("PRODUCTION_SIMULATION_TITLE", "While you were away"))},
       {"RESOURCES_SUBTITLE", tag(kelmora::_T("PRODUCTION_SIMULATION_SUBTITLE_PRODUCTION", "Resources produced"))},
       {"FOOD_SUBTITLE", tag(kelmora::_T("PRODUCTION_SIMULATION_SUBTITLE_FOOD", "Food eaten"))}});
  const Value main = Value::record(
      {{"id", "simulation_popup"},
       {"priority", 1},
       {"size", Value::list({1600, 900})},
       {"flags", NUI::Flags::TouchBlock},
       {"spine", Value::record({{"file", SKELETON},
                                {"flags", int(kelmora::spine::SpineObject::DefaultShowHide)},
                                {"animations", Value::record({{"show", "appear"}, {"hide", "disappear"}})},
                                {"tags", tags},
                                {"touch", Value::record({{"cancel", Value::record({{"expand", Value::list({"cancel"})},
                                                                                  {"sound", "cancel"}})}})}})}});
  // Counted with the same filter that fill() uses, so the rows fit the widgets added later. The
  // areas sit 360 apart and are 240 high, which leaves 120 between them.
  const Value produced = scroll(PRODUCED_GRID, 115, static_cast<int>(entries(_produced, true).size()));
  const Value eaten = scroll(EATEN_GRID, -245, static_cast<int>(entries(_eaten, false).size()));
  _view = NUI::create(Value::record({{"priority", 4000},
                                     {"scaler", NUI::Scaler::Popups},
                                     {"size", NUI::ScreenSize()},
                                     {"children", Value::list({produced, eaten, main, UIHelper::underlayer()})}}));
}

void SimulationPopup::fill(const Value& amounts, bool produced, std::vector<Entry>& into) {
  auto grid = _view ? _view->find(Value(produced ? PRODUCED_GRID : EATEN_GRID)).first : nullptr;
  for (const auto& [type, amount] : entries(amounts, produced)) {
    auto widget = IconUtil::createResourceItem(type);
    if (!widget) continue;
    if (auto s = UIHelper::skeletonOf(widget)) s->setString("RESOURCE_BOX_COUNT", Value(countText(amount)));
    if (grid) grid->add(widget);
    // Kept so that wire() can reach the widgets' skeletons later.
    into.push_back({type, widget});
  }
}

void SimulationPopup::wire() {
  // show() can run more than once; the flag keeps the handlers from being registered again.
  if (_wired) return;
  _wired = true;
  std::weak_ptr<SimulationPopup> weak = sharedFrom(this);
  if (auto main = _view->find(Value("simulation_popup")).first; main && main->getSpine()) {
    main->getSpine()->onTouch("cancel", Value(), Value(), [weak](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) self->close();
      return Value(true);
    });
  }
  for (const auto* list : {&_producedItems, &_eatenItems}) {
    for (const auto& entry : *list) {
      auto spine = entry.widget->getSpine();
      if (!spine) continue;
      // The widget's own skeleton holds this callback, so a strong pointer to the widget would
      // keep it alive through itself. It is locked again on the touch and may then be null, which
      // onDown() allows.
      std::weak_ptr<kelmora::nui::Panel> widget = entry.widget;
      const std::string type = entry.itemType;
      spine->onTouch("resource_icon", Value(), Value(int(kelmora::Touch::TYPE::Down)), [weak, widget, type](const kelmora::TouchPtr& touch) {
        auto self = weak.lock();
        if (self) self->onDown(touch, type, widget.lock());
        return Value(true);
      });
      // A cancelled touch ends the press like a lift does; without it the card would stay up.
      for (int ending : {kelmora::Touch::TYPE::Up, kelmora::Touch::TYPE::Cancel}) {
        spine->onTouch("resource_icon", Value(), Value(ending), [weak](const kelmora::TouchPtr&) {
          if (auto self = weak.lock()) self->closeCard();
          return Value(true);
        });
      }
    }
  }
}

void SimulationPopup::onDown(const kelmora::TouchPtr& touch, const std::string& itemType, const PanelPtr& widget) {
  kelmora::AudioService::instance().playSound("click");
  // A second press on the item whose card is up keeps that card and only repeats the click sound;
  // another item replaces it.
  if (_card && _cardItem == itemType) return;
  closeCard();
  // Stays nil without a world, HUD or resource bar, and the card is then made without connections.
  Value connections;
  if (GameWorld::exists()) {
    const auto& hud = GameWorld::instance().getHudController();
    if (auto bar = hud ? hud->getResourceController() : nullptr) connections = bar->getItemConnections(itemType);
  }
  std::optional<kelmora::TouchPoint> at;
  if (touch) at = touch->getScreenPosition();
  auto card = UIHelper::instance().createItemCard(itemType, {0, 0}, connections, at);
  if (!card) return;
  card->show(_shownLayer);
  // Pinned to the widget, so it moves with the grid.
  if (widget && widget->getProp()) card->setPropParent(widget->getProp());
  // Recorded only once a card exists, so a failed creation leaves no item marked and the next
  // press tries again.
  _card = card;
  _cardItem = itemType;
}

void SimulationPopup::closeCard() {
  if (!_card) return;
  // The members are emptied before the card is hidden, so a closeCard() reached from within hide()
  // or destroy() returns at once.
  auto card = std::move(_card);
  _card = nullptr;
  _cardItem.clear();
  card->hide();
  card->destroy();
}

void SimulationPopup::show(const kelmora::platform::gfx::LayerPtr& layer, const Value& /*args*/) {
  _shownLayer = layer;
  wire();
  if (_view) _view->show(layer);
  _showing = true;
  kelmora::AudioService::instance().playSound("popup_open");
}

void SimulationPopup::hide() {
  _showing = false;
  closeCard();
  if (_view) _view->hide();
}

bool SimulationPopup::handleTouch(const kelmora::TouchPtr& touch) { return _view && _view->handleTouch(touch); }

void SimulationPopup::close() {
  // Removal from the popup controller may drop the last owner; self keeps the object valid to the
  // end of the method.
  auto self = sharedFrom(this);
  if (GameWorld::exists()) {
    if (const auto& popups = GameWorld::instance().getPopupController()) popups->remove(self);
  }
  // Skipped when the removal has already led to hide(), which clears _showing.
  if (_showing) hide();
  if (_view) {
    _view->destroy();
    _view = nullptr;
  }
}

}  // namespace korvane
