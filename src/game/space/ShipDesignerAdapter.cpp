/*
 * Turns the entries of a shared list value into grid panels, with positions counted from 1. An
 * entry equal to the marker becomes the button cell, and other entries become part cells. getPanel
 * refreshes a panel it is handed or creates one, then passes part cells to updateItem, which
 * paints the skeleton and has the designer bind the touch. The designer is held weakly, so it is
 * locked at each use, and work that needs it is skipped once it is gone.
 */
#include "game/space/ShipDesignerAdapter.h"

#include <cmath>

#include "game/core/space/ShipInfoHelper.h"
#include "game/space/ShipDesigner.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/render/system/Unpacker.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"

namespace korvane {

namespace {

using kelmora::Value;
using kelmora::nui::NUI;
using kelmora::nui::PanelPtr;

kelmora::LoggerHandle alog("kelmora.nui.panels.ListView.Adapter");

std::shared_ptr<kelmora::spine::SpineObject> skeleton(const PanelPtr& panel) {
  return panel ? kelmora::nui::extendedSkeleton(panel->getSpine()) : nullptr;
}

// The cast drops any fraction, so 7.9 shows as 7; a part without a numeric level shows a dash.
Value levelText(const Value& part) {
  const Value level = part["level"];
  return level.isNumber() ? Value(static_cast<long long>(level.asNumber())) : Value("-");
}

// Rounds to the nearest whole number by flooring after adding a half: 12.4 gives 12 and 12.5 gives
// 13. A part with no computable value gives an empty text instead of 0.
Value mainStatistic(const Value& part) {
  auto value = ShipInfoHelper::calculateItemValue(part);
  return value ? Value(static_cast<long long>(std::floor(*value + 0.5))) : Value("");
}

// Gives the tags their starting texts at creation. MAIN_STATISTIC starts blank because updateItem
// fills it in later.
Value partSpine(const Value& part, const char* getMore) {
  return Value::record({{"file", ShipDesignerAdapter::SKELETON},
                        {"tags", Value::record({{"GET_MORE", Value::record({{"string", getMore}})},
                                                {"MAIN_STATISTIC", Value::record({{"string", ""}})},
                                                {"LEVEL", Value::record({{"string", levelText(part)}})}})}});
}

}  // namespace

const Value& ShipDesignerAdapter::GetMoreMarker() {
  static const Value marker = Value(ShipDesignerAdapter::Types::GetMore);
  return marker;
}

// Both cell kinds share one size, so the type is ignored. The multiplier must match the UI scaler
// the panels are created with, or layout and cells drift apart: at 1.5, a cell takes 300 by 300.
std::pair<double, double> ShipDesignerAdapter::getSize(const Value&) {
  const double ui = kelmora::Unpacker::instance().multiplier(Value(NUI::Scaler::UI));
  return {CELL * ui, CELL * ui};
}

Value ShipDesignerAdapter::getType(int index) {
  // Position 0 and positions past the end give nil. The count is read live from the list, which
  // can shrink between calls.
  if (index < 1 || index > getCount()) return Value();
  return _list[index] == GetMoreMarker() ? Value(Types::GetMore) : Value(Types::InventoryPart);
}

PanelPtr ShipDesignerAdapter::createInventoryPart(const Value& part, bool draggable) {
  int flags = NUI::Flags::DragTargetOnPoint;
  if (draggable) flags |= NUI::Flags::Draggable;
  return NUI::create(Value::record({{"id", "slot_item"},
                                    {"priority", 15},
                                    {"size", Value::list({CELL, CELL})},
                                    {"scaler", NUI::Scaler::UI},
                                    {"flags", flags},
                                    {"dragdroptweentime", 0.1},
                                    {"spine", partSpine(part, "")}}));
}

PanelPtr ShipDesignerAdapter::_createGetMore() {
  auto cell = NUI::create(Value::record({{"id", "get_more_button"},
                                         {"priority", 10},
                                         {"size", Value::list({CELL, CELL})},
                                         {"scaler", NUI::Scaler::UI},
                                         {"spine", partSpine(Value::table(), "")}}));
  if (auto s = skeleton(cell)) {
    s->setString("GET_MORE", Value(kelmora::_T("GET_MORE", "Get More")));
    // The cell was built from an empty part, whose level text is a dash, so it is blanked here.
    s->setString("LEVEL", Value(""));
    s->setAnimation("get_more", false, 1);
  }
  // A weak capture keeps this handler from prolonging the designer's life; after the designer is
  // gone, a touch opens nothing but still returns true.
  std::weak_ptr<ShipDesigner> designer = _designer;
  cell->onTouch([designer](const kelmora::TouchPtr&) {
    if (auto d = designer.lock()) d->_openShopOnCrates();
    return Value(true);
  });
  return cell;
}

PanelPtr ShipDesignerAdapter::getPanel(int index, const PanelPtr& panel) {
  if (index < 1 || index > getCount()) return nullptr;
  const Value entry = _list[index];
  if (entry == GetMoreMarker()) {
    // This cell shows nothing taken from an entry, so a reused one needs no refresh. It relies on
    // the caller handing back a panel of the kind getType reports for the position.
    if (panel) return panel;
    auto cell = _createGetMore();
    _made.push_back(cell);
    return cell;
  }
  PanelPtr cell = panel;
  if (!cell) {
    cell = createInventoryPart(entry, false);
    // Drops entries for destroyed cells before adding one, so the list does not grow with each
    // cell ever made.
    std::erase_if(_made, [](const auto& w) { return w.expired(); });
    _made.push_back(cell);
  }
  // Runs for new and reused cells alike: a new one still lacks its summary value, animations and
  // touch binding, and a reused one still shows its former part.
  updateItem(cell, entry, index);
  return cell;
}

void ShipDesignerAdapter::updateItem(const PanelPtr& element, const Value& part, int index, const char* animation) {
  if (!element || !part.isTable()) return;
  auto designer = _designer.lock();
  element->fields().set("itemConfig", part);
  if (auto s = skeleton(element)) {
    // Strictly above the hull level: a level 12 part on a level 10 hull is locked, a level 10 part
    // is not. A missing level counts as 0, and without a designer nothing is locked.
    const bool locked = designer && part["level"].asNumber(0) > designer->hullLevel();
    // The lock replaces the base state and holds, looping, until the craft reaches the level.
    if (locked) {
      s->setAnimation("item_locked", true, 1);
    } else {
      s->setAnimation(animation, false, 1);
    }
    s->setAnimation(ShipDesigner::qualityAnimation(part), true, 2);
    const Value record = kelmora::config()["space_items"][part["id"]];
    if (record["icon_anim"].isString()) s->setAnimation(record["icon_anim"].asString(), true, 3);
    const Value images = record["ui_images"];
    const bool weapon = record["type"] == Value(ShipInfoHelper::ItemTypes::Weapon);
    // The slot names depend on the part type, so a weapon's pictures go to different slots from
    // those of other parts. An absent picture leaves its slot untouched.
    if (images[1].isString()) s->setAttachment(weapon ? "inventory_icon" : "inventory_icon3", images[1]);
    if (images[2].isString()) s->setAttachment(weapon ? "inventory_icon_colour" : "inventory_icon_colour3", images[2]);
    s->setString("LEVEL", levelText(part));
    s->setString("MAIN_STATISTIC", mainStatistic(part));
  } else {
    alog->warn("A part cell without its skeleton for", part["id"].toString());
  }
  // The default index 0 refreshes the look alone, which suits elements that stand for no list
  // position.
  if (index > 0 && designer) designer->_bindTouchToInventoryItem(element, part, index, ShipDesigner::Source::Inventory);
}

}  // namespace korvane
