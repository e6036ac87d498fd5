/*
 * Shows what a storage building holds, as one bar per slot plus a line with the total against the
 * capacity. The storage classes share no plain base to cast to, so a small lookup tries each in
 * turn and returns its figures in one common struct. Setup creates the item widgets without
 * amounts and remembers them; the refresh and the callback given when the popup is shown then fill
 * them from the building's current slots. The slots are looked up again for each use and never
 * kept between calls.
 */
#include "game/ui/hud/buildings/PopupWarehouse.h"

#include "game/colony/buildings/LogisticsCenter.h"
#include "game/colony/buildings/MainWarehouse.h"
#include "game/colony/buildings/Warehouse.h"
#include "game/colony/buildings/Wreckage.h"
#include "game/ui/hud/UIHelper.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/panels/List.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;
using kelmora::nui::PanelPtr;

namespace {

constexpr std::array<double, 2> THUMBNAIL{-560, 250};

// The storage figures of any warehouse class.
struct Storage {
  // Borrowed from the building, so it is valid only as long as the building is. Null means that no
  // storage class matched, which callers test before they touch the grid; the limits below then
  // still hold the defaults and the content stays 0.
  const SlotMap* slots = nullptr;
  int maxPerType = korvane::Warehouse::DEFAULT_MAX_ITEMS_PER_TYPE;
  int maxItems = korvane::Warehouse::DEFAULT_MAX_ITEMS;
  int present = 0;
};

// Each WarehouseOf<Base> is a separate class with no common type to cast to, hence one
// instantiation per base. The output is written only on a match, so a failed try leaves the
// defaults for the next one.
template <typename Base>
bool read(kelmora::Object* object, Storage& out) {
  auto* w = dynamic_cast<colony::WarehouseOf<Base>*>(object);
  if (!w) return false;
  out.slots = &w->getSlots();
  out.maxPerType = w->getMaxItemsPerType();
  out.maxItems = w->getMaxItems();
  out.present = w->getNumExistingContent();
  return true;
}

Storage storageOf(const kelmora::ObjectPtr& building) {
  Storage s;
  auto* o = building.get();
  // The chain stops at the first class that matches. A null building, or one of none of the four
  // classes, returns the untouched defaults. A new storage class has to be added here, or its
  // popup stays without items.
  if (o && !read<korvane::Warehouse>(o, s) && !read<korvane::LogisticsCenter>(o, s) && !read<korvane::Wreckage>(o, s))
    read<korvane::MainWarehouse>(o, s);
  return s;
}

}  // namespace

PanelPtr PopupWarehouse::_createLayout() {
  Value tags = Value::record({{"POPUP_BIG_TITLE", tag()},
                              {"PRODUCTION_DESCRIPTION", tag()},
                              {"BOTTOM_TIP_RIGHT", tag()},
                              {"BOTTOM_STORAGE_CAPACITY", tag()},
                              {"CURRENT_STOCKS", tag(format("POPUP_INFO_STORAGE_CURRENT_STOCKS", "Current stocks"))},
                              {"BOTTOM_TIP_CENTER", tag()},
                              {"SPECIALISTS", tag()},
                              // The older element kit's popup shares the frame and its two texts.
                              {"POPUP_SLOT_DISPLAY_TITLE", tag()},
                              {"POPUP_SLOT_DISPLAY_CURRENT_STOCKS", tag()}});
  Value main = Value::record(
      {{"id", "main_popup"},
       {"size", NUI::ScreenSize()},
       {"spine", Value::record({{"file", SKELETON},
                                {"flags", int(kelmora::spine::SpineObject::DefaultShowHide)},
                                {"animations", Value::record({{"show", "appear"}, {"hide", "disappear"}})},
                                {"tags", tags},
                                {"touch", Value::record({{"cancel", region("cancel")}})}})}});
  // The grid has a fixed number of columns and no row limit, so it grows downwards with the number
  // of types. The scroller around it clips it to its own box and moves it vertically only.
  Value grid = Value::record({{"id", "items_list"},
                              {"type", "Grid"},
                              {"columns", COLUMNS},
                              {"rows", kelmora::nui::Grid::InfiniteRows},
                              {"flow", NUI::Flow::DownRight},
                              {"priority", 10},
                              {"align", NUI::Align::TopLeft}});
  Value scroller = Value::record({{"id", "list_scroller"},
                                  {"type", "Scroll"},
                                  {"size", Value::list({1440, 430})},
                                  {"pos", Value::list({0, 40})},
                                  {"priority", 2},
                                  {"direction", NUI::Direction::Vertical},
                                  {"clipping", true},
                                  {"children", Value::list({grid})}});
  return NUI::create(Value::record({{"scaler", NUI::Scaler::Popups},
                                    {"size", NUI::ScreenSize()},
                                    {"children", Value::list({main, scroller, UIHelper::underlayer()})}}));
}

void PopupWarehouse::_setupData() {
  auto building = getBuilding();
  // The capacity text is computed before the early return below, so it is set even for a building
  // that has no slots to list.
  _recalculateData();
  // Only wreckage replaces the title and description here; for other buildings both members keep
  // what they already held.
  if (auto* wreckage = dynamic_cast<korvane::Wreckage*>(building.get())) {
    _title = format("WRECKAGE_INFO_POPUP_TITLE", "Wreckage");
    _description = format("WRECKAGE_INFO_POPUP_DESCRIPTION", "Wreckage of ${building_name}",
                          Value::record({{"building_name", wreckage->getName()}}));
  }
  const Storage storage = storageOf(building);
  if (!storage.slots) return;
  auto list = _view->find(Value("items_list")).first;
  for (const auto& [type, slot] : *storage.slots) {
    // No amount is given yet: the widget gets only its limit, and the counts arrive through
    // _updateProgressItems.
    auto item = _createProgressResourceItem(type, std::nullopt, ITEM_SCALE, storage.maxPerType, IconUtil::STANDARD_SKIN,
                                            ITEM_WIDTH);
    if (list) list->add(item);
    // The entry ties the widget to its type and limit, so a refresh can find the matching slot
    // without searching the grid. It is recorded even if the grid was not found.
    _items.push_back({item, double(storage.maxPerType), type});
  }
}

// Builds the standard item and adds the press handling, so an item made through this override
// reacts to touch without its caller wiring it.
PanelPtr PopupWarehouse::_createProgressResourceItem(const std::string& itemType, std::optional<double> amount,
                                                     double scale, std::optional<double> max, const std::string& skin,
                                                     double width, double height) {
  auto item = IconUtil::createProgressResourceItem(itemType, amount, scale, max, skin, width, height);
  _wireItem(item, itemType, true);
  return item;
}

// Uses the building's whole content and its overall limit, not the per-type limit that the bars
// are measured against.
void PopupWarehouse::_recalculateData() {
  const Storage storage = storageOf(getBuilding());
  _storageCapacity = format("POPUP_INFO_STORAGE_CAPACITY", "Capacity: ${current}/${total}",
                            Value::record({{"current", IconUtil::countText(storage.present)},
                                           {"total", IconUtil::countText(storage.maxItems)}}));
}

void PopupWarehouse::_updateData() {
  if (!_viewShowing()) return;
  auto building = getBuilding();
  const Storage storage = storageOf(building);
  if (!storage.slots) return;
  // Has to come before the texts are set, because the capacity line below is written from the
  // member this call refreshes.
  _recalculateData();
  _setText("POPUP_BIG_TITLE", _title);
  _setText("PRODUCTION_DESCRIPTION", _description);
  _setText("BOTTOM_TIP_RIGHT", _tip);
  _setText("BOTTOM_STORAGE_CAPACITY", _storageCapacity);
  _setText("CURRENT_STOCKS", format("POPUP_INFO_STORAGE_CURRENT_STOCKS", "Current stocks"));
  _setText("BOTTOM_TIP_CENTER", "");
  _setText("SPECIALISTS", "");
  _updateProgressItems(_items, *storage.slots);
}

void PopupWarehouse::show(const kelmora::platform::gfx::LayerPtr& layer, const Value& args) {
  InfoPopup::show(layer, args);
  if (!getBuilding()) return;
  _attachBuildingIcon(ICON_DEPTH, {400, 350}, 4, THUMBNAIL);
  // The callback holds the popup weakly: it neither keeps a closed popup alive nor touches a
  // destroyed one. It also looks the storage up again when it runs instead of capturing the slot
  // pointer, which would dangle if the building went away in between.
  std::weak_ptr<PopupWarehouse> weak = std::static_pointer_cast<PopupWarehouse>(kelmora::sharedFrom(static_cast<InfoPopup*>(this)));
  _showProgressItems(_items, [weak] {
    auto self = weak.lock();
    if (!self) return;
    const Storage storage = storageOf(self->getBuilding());
    if (storage.slots) self->_updateProgressItems(self->_items, *storage.slots);
  });
}

}  // namespace korvane
