#pragma once
// The information popup of storage buildings other than the main warehouse: warehouses, logistics
// centres and the wreckage of a demolished building. Name and description (wreckage has its own),
// the storage in use, a tip, and a scrolling grid with one bar per item type in store. A press on
// an item opens its card only when held still, so dragging the grid opens none.

#include <string>
#include <vector>

#include "game/ui/hud/buildings/InfoPopup.h"

namespace korvane {

class PopupWarehouse : public InfoPopup {
  KEL_CLASS(PopupWarehouse, "korvane.ui.hud.buildings.PopupWarehouse", InfoPopup)
 public:
  static constexpr const char* SKELETON = "ui/popups/popup_storage.json";
  static constexpr int COLUMNS = 8;
  static constexpr double ITEM_SCALE = 1.1;
  static constexpr double ITEM_WIDTH = 160;
  static constexpr double ICON_DEPTH = 2500;

  explicit PopupWarehouse(const kelmora::ObjectPtr& building) : InfoPopup(building) {}

  void show(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& args = {}) override;
  const std::vector<ItemEntry>& getItems() const { return _items; }
  const std::string& getStorageCapacity() const { return _storageCapacity; }

 protected:
  void _setupData() override;
  void _updateData() override;
  void _recalculateData() override;
  kelmora::nui::PanelPtr _createProgressResourceItem(const std::string& itemType, std::optional<double> amount = {},
                                                     double scale = 1, std::optional<double> max = {},
                                                     const std::string& skin = IconUtil::STANDARD_SKIN,
                                                     double width = IconUtil::ITEM_SIZE,
                                                     double height = IconUtil::ITEM_SIZE) override;
  kelmora::nui::PanelPtr _createLayout() override;

 private:
  std::string _storageCapacity;
  std::vector<ItemEntry> _items;
};

}  // namespace korvane
