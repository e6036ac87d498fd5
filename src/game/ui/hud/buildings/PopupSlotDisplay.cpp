/*
 * Builds a building's slot view once, in the constructor, as a spine frame holding a vertical list
 * of horizontal rows with one progress item per slot. The counts are read during that
 * construction, and nothing here refreshes them afterwards. Showing, hiding and touches are passed
 * to the root element and do nothing if the root could not be made. Closing is polled: every
 * update asks the dismiss function, and a true answer closes the popup.
 */
#include "game/ui/hud/buildings/PopupSlotDisplay.h"

#include "game/buildings/Building.h"
#include "game/core/items/Slot.h"
#include "game/core/items/Item.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/ui/UIFactory.h"

namespace korvane {

namespace {

using kelmora::Value;

}  // namespace

PopupSlotDisplay::PopupSlotDisplay(const kelmora::ObjectPtr& building, Dismiss dismiss)
    : InfoPopup(building), _dismiss(std::move(dismiss)) {
  auto& factory = kelmora::ui::UIFactory::Instance();
  auto* owner = dynamic_cast<Building*>(building.get());
  const std::string name = owner ? owner->getName() : "";
  _root = std::dynamic_pointer_cast<kelmora::ui::Spine>(factory.createUI(Value::record(
      {{"typeId", kelmora::ui::Spine::NAME}, {"spine", Value::record({{"file", SKELETON}})}})));
  _list = std::dynamic_pointer_cast<kelmora::ui::List>(
      factory.createUI(Value::record({{"typeId", kelmora::ui::List::NAME}, {"orientation", "vertical"}})));
  if (_root) {
    _root->setString("POPUP_SLOT_DISPLAY_TITLE", Value(kelmora::_T("POPUP_SLOT_DISPLAY_TITLE", name)));
    _root->setString("POPUP_SLOT_DISPLAY_CURRENT_STOCKS",
                     Value(kelmora::_T("POPUP_SLOT_DISPLAY_CURRENT_STOCKS", "Current stocks")));
    // The frame's texts of the newer storage popup stay empty here.
    for (const char* unused : {"POPUP_BIG_TITLE", "PRODUCTION_DESCRIPTION", "CURRENT_STOCKS", "BOTTOM_STORAGE_CAPACITY",
                               "BOTTOM_TIP_RIGHT", "BOTTOM_TIP_CENTER", "SPECIALISTS"})
      _root->setString(unused, Value(""));
    if (_list) _root->addElement(_list);
  }
  // Without a building or a list the popup keeps its frame and texts but gets no rows.
  if (!owner || !_list) return;
  std::shared_ptr<kelmora::ui::List> row;
  for (const auto& [type, slot] : owner->getSlots()) {
    // A row is opened only when an item needs it, so no empty row is ever added: 17 slots give
    // rows of 8, 8 and 1, and a building without slots gives none.
    if (!row || static_cast<int>(row->getElements().size()) >= ITEMS_PER_ROW) {
      row = std::dynamic_pointer_cast<kelmora::ui::List>(
          factory.createUI(Value::record({{"typeId", kelmora::ui::List::NAME}, {"orientation", "horizontal"}})));
      if (!row) return;
      _rows.push_back(row);
      _list->addElement(row);
    }
    auto item = factory.createUI(Value::record(
        {{"typeId", kelmora::ui::Spine::NAME},
         {"id", type},
         {"spine", Value::record({{"file", ITEM_SKELETON},
                                  {"strings", Value::record({{"RESOURCE_BOX_COUNT",
                                                              Value(slot ? slot->getNumExistingContent() : 0)}})}})}}));
    if (auto spine = std::dynamic_pointer_cast<kelmora::ui::Spine>(item)) {
      // The icon is set only when the item's record names a texture as a string; otherwise the box
      // keeps whatever the skeleton shows there.
      const Value texture = Item::record(type)["texture"];
      if (texture.isString()) spine->setAttachment("resource_icon", "", texture);
    }
    if (item) row->addElement(item);
  }
}

void PopupSlotDisplay::show(const kelmora::platform::gfx::LayerPtr& layer, const Value&) {
  if (_root) _root->show(layer);
}

void PopupSlotDisplay::hide() {
  if (_root) _root->hide();
}

bool PopupSlotDisplay::handleTouch(const kelmora::TouchPtr& touch) { return _root && _root->handleTouch(touch); }

void PopupSlotDisplay::update(double) {
  // An empty dismiss function counts as false, so a popup made without one is never closed from
  // here.
  if (_dismiss && _dismiss()) _close();
}

}  // namespace korvane
