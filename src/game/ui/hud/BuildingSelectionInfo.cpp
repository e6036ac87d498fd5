/*
 * Fills and switches two bottom-left HUD panels, one for buildings and other map objects, one for
 * alien hives, from a single weakly held selection. show() stores the object, picks the panel, and
 * runs updateBuildingPanel(), which writes the name, the warnings and a fresh production chain.
 * After that update() rereads numbers through _updateData() while the name and the chain stay as
 * built. _isShowing separates the two phases: it must still be false when the chain is built, and
 * hide() clears it for the next selection. initialize() has to run before show(), since it makes
 * the building panel and joins the event bus.
 */
#include "game/ui/hud/BuildingSelectionInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/core/GameWorld.h"
#include "game/core/items/Item.h"
#include "game/workers/items/StaffSlots.h"
#include "game/buildings/UnbuiltMine.h"
#include "game/colony/buildings/Building.h"
#include "game/colony/buildings/BuildingIndicator.h"
#include "game/colony/buildings/ProductionBuilding.h"
#include "game/colony/buildings/Residence.h"
#include "game/colony/objects/AlienHive.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/render/system/RenderService.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;
using kelmora::nui::PanelPtr;
using Indicator = colony::BuildingIndicator;

namespace {

std::shared_ptr<kelmora::spine::SpineObject> skeletonOf(const PanelPtr& panel) {
  return panel ? kelmora::nui::extendedSkeleton(panel->getSpine()) : nullptr;
}

// An animation the skeleton does not have is skipped, as is a missing panel. Track 1 is the
// default and carries the state and tip animations, so something meant to run beside them needs
// another track.
void play(const PanelPtr& panel, const std::string& animation, bool loop = false, int track = 1) {
  auto s = skeletonOf(panel);
  if (s && s->hasAnimation(animation)) s->setAnimation(animation, loop, track);
}

// A text slot of a skeleton, starting with the text.
Value tag(const std::string& text) { return Value::record({{"string", text}}); }

// A building gives its own name. An unbuilt mine is looked up in the config under its id, and the
// id itself stands in when the config has no name there. Other objects show their id.
std::string name(const kelmora::MapObject& object) {
  if (auto* b = dynamic_cast<const korvane::Building*>(&object)) return b->getName();
  if (auto* mine = dynamic_cast<const korvane::UnbuiltMine*>(&object)) {
    const Value n = kelmora::config()["buildings"][mine->getId()]["name"];
    return n.isNil() ? mine->getId().asString("") : n.toString();
  }
  return object.getId().asString("");
}

}  // namespace

void BuildingSelectionInfo::initialize(kelmora::platform::gfx::LayerPtr layer) {
  _layer = std::move(layer);
  const auto size = kelmora::RenderService::instance().getWindowSize();
  // The height check comes first so that the division never has a zero divisor. The result feeds
  // the chain's icon scale: a ratio of exactly 0.75 gives 0.8 * 0.9 = 0.72 where other windows get
  // 0.8.
  _scale = size.y != 0 && size.x / size.y == 0.75 ? 0.9 : 1;
  _createBuildingPanel();
  // A second initialize() builds the panel again but must not add the handler twice, because
  // onDestroy() removes it once.
  if (!_registered) {
    kelmora::Events::instance().addEventHandler(sharedFrom(this));
    _registered = true;
  }
}

void BuildingSelectionInfo::onDestroy() {
  if (!_registered) return;
  kelmora::Events::instance().removeEventHandler(static_cast<const kelmora::EventHandler*>(this));
  _registered = false;
}

// Builds the tip, the info box and the empty chain list as children of one screen-sized panel,
// then fetches them back by id. The ids in the records and in the find() calls must stay equal, or
// the members end up null and the texts reach no skeleton. The tags start empty and are filled by
// setText().
void BuildingSelectionInfo::_createBuildingPanel() {
  Value tip = Value::record({{"id", "building_tip"},
                             {"align", NUI::Align::BottomLeft},
                             {"size", Value::list({560, 140})},
                             {"pos", Value::list({0, 260})},
                             {"spine", Value::record({{"file", TIP_SKELETON},
                                                      {"align", NUI::Align::BottomLeft},
                                                      {"tags", Value::record({{"1_ICON_DESCRIPTION", tag("")},
                                                                              {"2_ICON_DESCRIPTION", tag("")}})}})}});
  Value info = Value::record(
      {{"id", "building_info"},
       {"align", NUI::Align::BottomLeft},
       {"size", Value::list({560, 260})},
       {"spine", Value::record({{"file", INFO_SKELETON},
                                {"align", NUI::Align::BottomLeft},
                                {"animations", Value::record({{"idle", "animation"}})},
                                {"tags", Value::record({{"BUILDING_NAME", tag("")},
                                                        {"ENERGY_NUMBER", tag("")},
                                                        {"PEEPS_NUMBER", tag("")}})}})}});
  Value list = Value::record({{"id", "production_list"},
                              {"type", "List"},
                              {"size", Value::list({500, 200})},
                              {"direction", NUI::Direction::Horizontal},
                              {"flow", NUI::Flow::Right},
                              {"align", NUI::Align::BottomLeft},
                              {"pos", Value::list({70, -65})}});
  _buildingPanel = NUI::create(Value::record({{"id", "building_selection_info"},
                                              {"scaler", NUI::Scaler::UI},
                                              {"size", NUI::ScreenSize()},
                                              {"align", NUI::Align::BottomLeft},
                                              {"children", Value::list({tip, info, list})}}));
  _buildingTip = _buildingPanel->find(Value("building_tip")).first;
  _buildingInfo = _buildingPanel->find(Value("building_info")).first;
  _productionList = _buildingPanel->find(Value("production_list")).first;
  // The bays start hidden, each on its own track.
  play(_buildingInfo, "bot_2_hidden", false, 4);
  play(_buildingInfo, "bot_3_hidden", false, 5);
  play(_buildingInfo, "bot_1_hidden", false, 3);
}

// Made by show() for the first hive, so a session without one does not build it. The title is
// translated here, once; the two numbers wait for _writeHiveData().
void BuildingSelectionInfo::_createHivePanel() {
  Value display = Value::record(
      {{"id", "hive_display"},
       {"align", NUI::Align::BottomLeft},
       {"size", Value::list({560, 220})},
       {"spine", Value::record({{"file", HIVE_SKELETON},
                                {"align", NUI::Align::BottomLeft},
                                {"flags", int(kelmora::spine::SpineObject::DefaultShowHide)},
                                {"animations", Value::record({{"show", "appear"}, {"hide", "disappear"}})},
                                {"tags", Value::record({{"TITLE", tag(kelmora::_T("HIVE_INFO", "Alien hive")->get())},
                                                        {"ALIEN_NUMBER", tag("")},
                                                        {"HIVE_PERCENTAGE", tag("")}})}})}});
  _hivePanel = NUI::create(Value::record({{"id", "hive_selection_info"},
                                          {"scaler", NUI::Scaler::UI},
                                          {"size", NUI::ScreenSize()},
                                          {"children", Value::list({display})}}));
  _hiveDisplay = _hivePanel->find(Value("hive_display")).first;
}

void BuildingSelectionInfo::show(const std::shared_ptr<kelmora::MapObject>& building) {
  _building = building;
  // A null object leaves _building empty and changes nothing else. Closing the panel is the work
  // of hide().
  if (!building) return;
  auto hive = std::dynamic_pointer_cast<AlienHive>(building);
  // A hive in battle gets no panel, and one that is open is closed. This matches handleEvent(),
  // which hides the panel when the battle of the shown hive starts.
  if (hive && hive->isInBattle()) {
    if (_currentPanel && _currentPanel->isShowing()) _currentPanel->hide();
    return;
  }
  if (hive) {
    // _buildingPanel is used without a null check of its own. That holds because initialize() has
    // made it; with both pointers still null the comparison would be true and the call would go
    // through null.
    if (_currentPanel == _buildingPanel && _buildingPanel->isShowing()) _buildingPanel->hide();
    if (!_hivePanel) _createHivePanel();
    _currentPanel = _hivePanel;
  } else {
    // _currentPanel is tested first because _hivePanel is null until a hive was selected. Without
    // that test, two null pointers would compare equal on the first building.
    if (_currentPanel && _currentPanel == _hivePanel && _hivePanel->isShowing()) _hivePanel->hide();
    _currentPanel = _buildingPanel;
  }
  // The panel is shown before the update, because _updateTip() opens the tip only when the
  // building panel already shows.
  if (_currentPanel && !_currentPanel->isShowing()) _currentPanel->show(_layer);
  updateBuildingPanel();
  auto& game = GameWorld::instance();
  auto self = sharedFrom(this);
  // Taking the object out before adding it keeps a single entry when show() runs again without a
  // hide() between.
  game.removeUIObject(self);
  game.addUIObject(self);
  // Set last on purpose: updateBuildingPanel() above returns before it builds the name and the
  // chain once this is true.
  _isShowing = true;
}

// Clears the chain and leaves the game's UI objects, so the periodic updates stop. The world is
// checked first because the HUD can be hidden when no world exists. _building is kept, so
// getBuilding() can still return the last object.
void BuildingSelectionInfo::hide() {
  if (_currentPanel && _currentPanel->isShowing()) _currentPanel->hide();
  _clearChain();
  if (GameWorld::exists()) GameWorld::instance().removeUIObject(sharedFrom(this));
  _isShowing = false;
}

bool BuildingSelectionInfo::isVisible() const {
  return _buildingPanel && _currentPanel == _buildingPanel && _buildingPanel->isShowing();
}

// Drops the records of the chain's items before destroying the panels they were built with, so
// later refreshes find no items of the old chain.
void BuildingSelectionInfo::_clearChain() {
  _inputItems.clear();
  _outputItems.clear();
  _bufferArrow.reset();
  if (!_productionList) return;
  // Walks a copy of the children, because remove() changes the list being emptied.
  for (const auto& child : std::vector<PanelPtr>(_productionList->getChildren())) {
    child->hide();
    _productionList->remove(child);
    child->destroy();
  }
}

// The text is recorded even when the panel has no skeleton, so getText() answers with what was
// last asked for. Records are keyed by tag alone, so two panels must not use the same tag for
// different texts.
void BuildingSelectionInfo::setText(const PanelPtr& panel, const std::string& tag, const std::string& text) {
  _texts.set(tag, text);
  if (auto s = skeletonOf(panel)) s->setString(tag, Value(text));
}

// Places count from 1 and the array from 0: place 2 is stored in _tipIcons[1] and drawn in the
// slot "2_icon". The icon is stored before the skeleton is checked, so getTipIcon() does not
// depend on the drawing. A string is attached as it is, a table picks a skin of the indicator
// skeleton, and nil empties the slot.
void BuildingSelectionInfo::setTipIcon(int place, const Value& icon) {
  _tipIcons[place - 1] = icon;
  auto s = skeletonOf(_buildingTip);
  const std::string slot = std::to_string(place) + "_icon";
  if (!s || !s->getInternalAttachment(slot)) return;
  if (icon.isString()) {
    s->setAttachment(slot, icon);
  } else if (icon.isTable()) {
    s->setAttachment(slot, Value::record({{"spine", Value::record({{"file", INDICATOR_SKELETON}, {"skin", icon["skin"]}})}}));
  } else {
    s->setAttachment(slot, Value());
  }
}

// Safe to call again at any time for the warnings. For a hive it rewrites the numbers; for an
// object with an indicator it refreshes the tip, and goes on to the name and the chain only during
// the first pass of show().
void BuildingSelectionInfo::updateBuildingPanel() {
  auto object = _building.lock();
  if (!object) return;
  if (auto hive = std::dynamic_pointer_cast<AlienHive>(object)) {
    if (!hive->isInBattle()) _writeHiveData();
    return;
  }
  auto* controls = dynamic_cast<colony::PlayerControls*>(object.get());
  if (!controls || !controls->getIndicator()) {
    // Objects without warnings (the unbuilt mine): the name alone.
    _clearChain();
    if (_buildingTip) _buildingTip->hide();
    _tipAnimation.clear();
    setTipIcon(1, Value());
    setTipIcon(2, Value());
    setText(_buildingTip, "1_ICON_DESCRIPTION", "");
    setText(_buildingTip, "2_ICON_DESCRIPTION", "");
    setText(_buildingInfo, "BUILDING_NAME", name(*object));
    _updateData();
    return;
  }
  _updateTip(object);
  // Rebuilding on a mere warning refresh would destroy the chain's panels and restart their
  // progress display, so a panel that already shows stops here.
  if (_isShowing) return;

  _clearChain();
  setText(_buildingInfo, "BUILDING_NAME", name(*object));
  _iconScale = 0.8 * _scale;
  auto production = std::dynamic_pointer_cast<colony::ProductionBuilding>(object);
  if (production && !production->getBuffers().empty()) {
    const double n = static_cast<double>(production->getBuffers().front()->getInput().size());
    // Shrinks the icons so that a longer row keeps the width of a full one. With 5 inputs the
    // factor is (3 + 1.9) / (5 + 1.9) = 0.71, so 0.8 becomes about 0.57. At 3 inputs the formula
    // would give 1, so there is no jump at the limit. The count comes from the first buffer.
    if (n > MAX_ELEMENTS) _iconScale *= (MAX_ELEMENTS + 1.9) / (n + 1.9);
  }
  auto* building = dynamic_cast<korvane::Building*>(object.get());
  _stateAnimation = building && building->isEnabled() ? "building_enabled" : "building_disabled";
  play(_buildingInfo, _stateAnimation);
  IconUtil::setupProductionDisplay(*this, object, _iconScale, true, true);
  _updateData();
  // The callbacks hold the panel weakly, so a pending one neither keeps it alive nor touches it
  // after it is gone.
  std::weak_ptr<BuildingSelectionInfo> weak = sharedFrom(this);
  auto refresh = [weak] {
    if (auto self = weak.lock()) self->_updateData();
  };
  // A copy, because _clearChain() may empty _outputItems before the callback of the inputs runs.
  // The outputs are started from that callback, so they follow the inputs.
  const auto outputs = _outputItems;
  IconUtil::showProgressItems(_inputItems, [weak, outputs, refresh] {
    refresh();
    IconUtil::showProgressItems(outputs, refresh);
  });
}

// Expects an object whose controls and indicator exist, which updateBuildingPanel() has checked;
// both are used here without a test.
void BuildingSelectionInfo::_updateTip(const std::shared_ptr<kelmora::MapObject>& object) {
  auto* controls = dynamic_cast<colony::PlayerControls*>(object.get());
  auto* typed = dynamic_cast<TypedMapObject*>(object.get());
  const auto& indicator = controls->getIndicator();
  std::vector<int> on;
  // Indicator types start at 1, hence the type - 1 in the table lookups below. Going upwards also
  // sets the priority: when three types are on, the two with the lowest numbers are shown.
  for (int type = 1; type <= Indicator::NUM_TYPES; ++type) {
    auto state = indicator->getStates().find(type);
    if (state != indicator->getStates().end() && state->second) on.push_back(type);
  }
  const std::string_view kind = typed ? typed->getType() : std::string_view();
  const bool tipped = kind == "building" || kind == "space_food_factory" || kind == "warehouse";
  if (!tipped || on.empty()) {
    if (_buildingTip) _buildingTip->hide();
    _tipAnimation.clear();
    return;
  }
  if (_buildingTip && !_buildingTip->isShowing() && _buildingPanel->isShowing()) _buildingTip->show(_layer);
  _tipAnimation = on.size() == 1 ? "one_icon" : "two_icons";
  play(_buildingTip, _tipAnimation);
  // Both places are emptied first, so a tip that goes from two warnings to one does not keep the
  // old second icon and text.
  for (int place = 1; place <= 2; ++place) {
    setTipIcon(place, Value());
    setText(_buildingTip, std::to_string(place) + "_ICON_DESCRIPTION", "");
  }
  for (std::size_t i = 0; i < on.size() && i < 2; ++i) {
    const int type = on[i];
    const int place = static_cast<int>(i) + 1;
    const auto& [key, def] = Indicator::TYPES_TEXT[type - 1];
    setText(_buildingTip, std::to_string(place) + "_ICON_DESCRIPTION", kelmora::_T(key, def)->get());
    if (type == Indicator::NoInput) {
      Value icon;
      // The missing item's own texture is the icon here. If the object cannot name an input, or
      // the item has no texture string, the place stays without an icon and keeps its text.
      if (auto* source = dynamic_cast<colony::MissingInputSource*>(object.get())) {
        const Value missing = source->getMissingInputType();
        if (missing.isString()) icon = Item::record(missing.asString())["texture"];
      }
      setTipIcon(place, icon.isString() ? icon : Value());
    } else {
      setTipIcon(place, Value::record({{"skin", Indicator::CONFIG_ENTRIES[type - 1]}}));
    }
  }
}

void BuildingSelectionInfo::update(double) { _updateData(); }

void BuildingSelectionInfo::_updateData() {
  auto object = _building.lock();
  if (!object) return;
  if (std::dynamic_pointer_cast<AlienHive>(object)) {
    _writeHiveData();
    return;
  }
  // Both texts start as the "not available" label and are replaced only where the object has such
  // a number. An unbuilt mine therefore keeps both.
  std::string staff = kelmora::_T("NA", "N/A")->get();
  std::string energy = staff;
  if (!dynamic_cast<korvane::UnbuiltMine*>(object.get())) {
    if (auto residence = std::dynamic_pointer_cast<colony::Residence>(object)) {
      int places = 0;
      if (residence->getResidentTypes().isTable()) {
        // The places are the sum of the counts per resident type: counts of 2 and 3 with 4
        // residents present read "4/5". A count that is not a number adds 0.
        residence->getResidentTypes().tablePtr()->forEach(
            [&](const Value&, const Value& count) { places += static_cast<int>(count.asNumber(0)); });
      }
      const int present = residence->getResidents() ? residence->getResidents()->getNumOccupiedSlots() : 0;
      staff = std::to_string(present) + "/" + std::to_string(places);
    } else if (auto* controls = dynamic_cast<colony::PlayerControls*>(object.get())) {
      const auto& slots = controls->getStaff();
      if (slots && slots->getTotalSlotSize() > 0) {
        staff = std::to_string(slots->getNumOccupiedSlots()) + "/" + std::to_string(slots->getTotalSlotSize());
      }
    }
    if (auto* building = dynamic_cast<korvane::Building*>(object.get())) {
      const double e = building->getEnergy();
      // Only a gain needs an added sign; zero and negative values are written as formatNumber()
      // gives them.
      energy = (e > 0 ? "+" : "") + kelmora::formatNumber(e);
    }
  }
  setText(_buildingInfo, "PEEPS_NUMBER", staff);
  setText(_buildingInfo, "ENERGY_NUMBER", energy);
  IconUtil::updateProductionData(*this);
}

std::string BuildingSelectionInfo::healthText(double percentage) {
  char buf[32];
  // Clamping before printing keeps a value below 0 at "0.0". Rounding happens here too, so the
  // trim below sees the rounded text: 99.96 prints "100.0" and becomes "100%", while 12.34 stays
  // "12.3%".
  std::snprintf(buf, sizeof buf, "%.1f", std::max(0.0, percentage));
  std::string text = buf;
  // Whole values read without a decimal.
  if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
  return text + "%";
}

void BuildingSelectionInfo::_writeHiveData() {
  auto hive = std::dynamic_pointer_cast<AlienHive>(_building.lock());
  if (!hive) return;
  setText(_hiveDisplay, "ALIEN_NUMBER", std::to_string(hive->getTotalAlienAmount()));
  setText(_hiveDisplay, "HIVE_PERCENTAGE", healthText(hive->getHealthPercentage()));
}

void BuildingSelectionInfo::handleEvent(const std::string& event, const kelmora::Args& args) {
  // The first argument is the object whose battle starts. It is compared by identity, so a battle
  // elsewhere leaves the panel open.
  if (event != "start_battle" || args.empty()) return;
  auto shown = _building.lock();
  if (shown && args[0].asObject() == std::static_pointer_cast<kelmora::Object>(shown)) hide();
}

}  // namespace korvane
