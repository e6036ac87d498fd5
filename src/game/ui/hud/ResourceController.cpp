/*
 * Runs the resource bar: a skeleton whose text tags show the economy's numbers and whose two touch
 * areas open the resource panel and the cheat popup. Showing the bar binds the taps, rebuilds the
 * item graph and refreshes the numbers. Each refresh compares energy and oxygen with the values
 * kept from the one before, to choose between warning and recovery animations.
 */
#include "game/ui/hud/ResourceController.h"

#include <cmath>

#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/render/spine/SpineObject.h"
#include "platform/core/Switches.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/hud/MainBottomHud.h"
#include "game/ui/hud/ResourcePanel.h"
#include "game/ui/hud/UIHelper.h"

namespace korvane {

namespace {

using kelmora::Value;
using kelmora::nui::NUI;
using kelmora::spine::SpineObject;

// NaN and infinities are shown as 0, so the bar never prints them.
Value number(double n) {
  if (!std::isfinite(n)) return Value(0);
  return Value(n);
}

}  // namespace

ResourceController::ResourceController(kelmora::platform::gfx::LayerPtr layer) : _layer(std::move(layer)) {
  Value tags = Value::record({{"RESOURCE_PEEP_COUNT", Value::record({{"string", "0"}})},
                              {"RESOURCE_ENERGY_COUNT", Value::record({{"string", "+0"}})},
                              {"RESOURCE_O2_COUNT", Value::record({{"string", "+0"}})},
                              {"RESOURCE_SCRAP_COUNT", Value::record({{"string", "0"}})},
                              {"RESOURCE_CREDITS", Value::record({{"string", "0"}})}});
  Value resource = Value::record(
      {{"id", "resource"},
       {"priority", 20},
       {"align", NUI::Align::TopRight},
       {"size", Value::list({760, 110})},
       {"spine", Value::record({{"file", SKELETON},
                                {"flags", int(SpineObject::DefaultShow | SpineObject::ShowOnce)},
                                {"animations", Value::record({{"show", "appear"}})},
                                {"tags", tags},
                                {"touch", Value::record({{"drop_down", Value::record({{"sound", "click"}})},
                                                         {"peeps", Value::record({})}})}})}});
  _view = NUI::create(Value::record(
      {{"scaler", NUI::Scaler::UI}, {"size", NUI::ScreenSize()}, {"children", Value::list({resource})}}));
  _resourceSpine = _view->find(Value("resource")).first;
  // Without the switch the cheat panel stays null, which pressPeeps checks and the resource panel
  // is handed as it is.
  if (kelmora::Switches::isSet("_CHEATS")) _cheatPanel = std::make_shared<CheatPanel>();
}

std::shared_ptr<SpineObject> ResourceController::getSpine() const {
  return UIHelper::skeletonOf(_resourceSpine);
}

void ResourceController::show() {
  // The taps hold the bar weakly, so they are bound once it is owned.
  if (_resourceSpine && _resourceSpine->getSpine() && !_resourceSpine->fields()["wired"].truthy()) {
    _resourceSpine->fields().set("wired", true);
    std::weak_ptr<ResourceController> weak = sharedFrom(this);
    auto spine = _resourceSpine->getSpine();
    // The callback belongs to a skeleton this object owns, so a strong pointer here would make a
    // cycle and keep the bar alive for good. The tap counts as taken even when the bar is gone.
    spine->onTouch("drop_down", Value(), Value(), [weak](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) self->pressDropDown();
      return Value(true);
    });
    spine->onTouch("peeps", Value(), Value(), [weak](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) self->pressPeeps();
      return Value(true);
    });
  }
  _shown = true;
  if (_view && _layer) _view->show(_layer);
  _buildItemConnections();
  updateEconomyValues();
}

void ResourceController::hide() {
  _shown = false;
  if (_view) _view->hide();
}

bool ResourceController::handleTouch(const kelmora::TouchPtr& touch) {
  // A hidden bar takes no touches, so they go on to the bottom HUD.
  return _shown && _view && _view->handleTouch(touch);
}

void ResourceController::updateEconomyValues() {
  auto* economy = EconomyData::current();
  // With no economy the remembered values stay as they are, and the next refresh compares against
  // them.
  if (!economy) return;
  const double energy = economy->getEnergy();
  const double oxygen = economy->getOxygen();
  auto s = getSpine();
  auto play = [&s](const char* animation, int track) {
    if (s) s->setAnimation(animation, false, track);
  };
  auto buzz = [] {
    if (GameWorld::exists()) GameWorld::instance().performHapticFeedback(3);
  };
  if (energy != _lastEnergy) {
    if (_lastEnergy <= 0 && energy > 0) {
      // Energy plays on track 1 and oxygen on track 2, so when both change in one refresh neither
      // animation replaces the other.
      play("energy_reset", 1);
    } else if (_lastEnergy != 0 && energy == 0) {
      // Only becoming exactly 0 warns: a drop straight below 0 does not.
      play("energy_low", 1);
      buzz();
    }
  }
  if (oxygen != _lastOxygen) {
    if (_lastOxygen <= 0 && oxygen > 0) {
      // Recovery means crossing from 0 or below to above it: -2 to 3 plays this, 3 to 5 plays
      // nothing.
      play("oxygen_reset", 2);
    } else if (oxygen < _lastOxygen && oxygen <= 0) {
      // Each further fall at or below 0 warns again: 4 to -1 and then -1 to -3 both play and buzz,
      // while a rise from -3 to -1 is silent.
      play("oxygen_low", 2);
      buzz();
    }
  }
  if (s) {
    auto player = GameWorld::exists() ? GameWorld::instance().getPlayer() : nullptr;
    s->setString("RESOURCE_PEEP_COUNT", number(economy->getPopulation()));
    s->setString("RESOURCE_ENERGY_COUNT", number(energy));
    s->setString("RESOURCE_O2_COUNT", number(oxygen));
    s->setString("RESOURCE_SCRAP_COUNT", number(player ? player->getScraps() : 0));
    s->setString("RESOURCE_CREDITS", number(player ? player->getCredits() : 0));
  }
  // Stored last, because the comparisons above need the old values; this happens even without a
  // skeleton to show them on.
  _lastEnergy = energy;
  _lastOxygen = oxygen;
}

// Builds, for each kept item, the list of items it is made from and the list it helps to make. A
// building that turns A into C adds C to A's "used_for" and A to C's "produced_from". Two
// buildings with the same recipe add the same entries twice, as nothing filters duplicates.
void ResourceController::_buildItemConnections() {
  Value graph = Value::table();
  Value items = kelmora::config()["items"];
  if (auto* t = items.tablePtr()) {
    t->forEach([&](const Value& id, const Value& record) {
      // An item without a category reads as an empty string and is kept.
      const std::string category = record["category"].asString("");
      if (category == "special" || category == "global" || category == "collectable") return;
      graph.set(id, Value::record({{"produced_from", Value::table()}, {"used_for", Value::table()}}));
    });
  }
  Value buildings = kelmora::config()["buildings"];
  if (auto* t = buildings.tablePtr()) {
    t->forEach([&](const Value&, const Value& record) {
      // Only a building's first buffer is read, and it must have both inputs and outputs to add a
      // link.
      const Value buffer = record["buffers"][1];
      if (!buffer.isTable()) return;
      const Value input = buffer["input"], output = buffer["output"];
      auto* in = input.tablePtr();
      auto* out = output.tablePtr();
      if (!in || !out) return;
      // Each input is paired with each output: 2 inputs and 1 output make 2 links.
      in->forEach([&](const Value& i, const Value&) {
        out->forEach([&](const Value& o, const Value&) {
          // Only items of the graph are linked; the shipped catalogue uses no others here.
          Value from = graph[i], to = graph[o];
          if (from.isTable()) from["used_for"].append(o);
          if (to.isTable()) to["produced_from"].append(i);
        });
      });
    });
  }
  // The graph is replaced as a whole, so showing the bar repeatedly does not pile up links.
  _itemConnections = graph;
}

Value ResourceController::getItemConnections(const std::string& item) const { return _itemConnections[item]; }

void ResourceController::toggleResourcePanel() {
  if (_panelView) {
    hidePanelView();
    return;
  }
  // A new panel is made for each opening; the pointer being set is what marks the panel as open.
  _panelView = std::make_shared<ResourcePanel>(_view, _cheatPanel);
  _panelView->showResourcePanel(_layer, {}, IGNORE_LIST());
}

void ResourceController::hidePanelView() {
  if (!_panelView) return;
  // The member is emptied before the panel is told to hide, so a call back into this method during
  // hiding returns at once.
  auto panel = std::move(_panelView);
  _panelView.reset();
  panel->hidePanelView();
}

void ResourceController::pressDropDown() {
  if (GameWorld::exists()) {
    auto hud = GameWorld::instance().getHudController();
    // The build shop's rollout is closed before the panel is toggled, whether that opens or closes
    // it.
    if (auto main = hud ? hud->getMainBottomHud() : nullptr) main->rolloutDisappear();
  }
  toggleResourcePanel();
}

void ResourceController::pressPeeps() {
  // The switch is read again at each tap, so turning it off later disables the popup even though
  // the cheat panel exists.
  if (!kelmora::Switches::isSet("_CHEATS") || !_cheatPanel || !GameWorld::exists()) return;
  if (auto popups = GameWorld::instance().getPopupController()) popups->push(_cheatPanel);
}

}  // namespace korvane
