#pragma once
// The ship designer's inventory grid: one cell per displayed part (its level, its summary value,
// its icon, quality and lock animations) and the get-more cell at the end, which opens the shop
// on its crates. Cells are reused as the grid scrolls; each refresh binds the cell to the part it
// shows now, so a recycled cell never selects the part it showed before.

#include <memory>
#include <utility>
#include <vector>

#include "kelmora/ui/nui/panels/ListView.h"
#include "platform/core/Value.h"

namespace korvane {

class ShipDesigner;

class ShipDesignerAdapter : public kelmora::nui::Adapter {
  KEL_CLASS(ShipDesignerAdapter, "kelmora.nui.panels.ListView.Adapter", kelmora::nui::Adapter)
 public:
  struct Types {
    static constexpr const char* GetMore = "get_more";
    static constexpr const char* InventoryPart = "inventory_part";
  };
  static constexpr const char* SKELETON = "ui/multiplayer/inventory_item.json";
  static constexpr double CELL = 200;
  // The marker entry of the displayed list that stands for the get-more cell: the text "get_more".
  static const kelmora::Value& GetMoreMarker();

  // `list` is the designer's displayed list, refilled in place.
  ShipDesignerAdapter(std::weak_ptr<ShipDesigner> designer, kelmora::Value list)
      : _designer(std::move(designer)), _list(std::move(list)) {}

  std::pair<double, double> getSize(const kelmora::Value& type) override;
  int getCount() override { return static_cast<int>(_list.len()); }
  kelmora::Value getType(int index) override;
  kelmora::nui::PanelPtr getPanel(int index, const kelmora::nui::PanelPtr& panel) override;

  // A part element: panel "slot_item", landing on the drop target under the finger, draggable
  // when asked.
  static kelmora::nui::PanelPtr createInventoryPart(const kelmora::Value& part, bool draggable);
  // Refreshes the element's look for the part; with an index it also binds the element to the
  // designer's selection (source inventory, that list position).
  void updateItem(const kelmora::nui::PanelPtr& element, const kelmora::Value& part, int index = 0,
                  const char* animation = "item");
  const kelmora::Value& getList() const { return _list; }
  // Every grid cell made so far, laid out or kept for reuse.
  const std::vector<std::weak_ptr<kelmora::nui::Panel>>& madeCells() const { return _made; }

 private:
  kelmora::nui::PanelPtr _createGetMore();
  std::weak_ptr<ShipDesigner> _designer;
  kelmora::Value _list;
  std::vector<std::weak_ptr<kelmora::nui::Panel>> _made;
};

}  // namespace korvane
