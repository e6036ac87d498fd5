#pragma once
// Feeds the stock grid: one cell per item type with its icon, glow colour and stock count.
// Touches on a cell's icon go back to the owning panel with the item the cell shows now, so a
// recycled cell never reports the item it showed before.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kelmora/ui/nui/panels/ListView.h"
#include "kelmora/foundation/touches/Touch.h"

namespace korvane {

class ResourceGridAdapter : public kelmora::nui::Adapter {
  KEL_CLASS(ResourceGridAdapter, "kelmora.nui.panels.ListView.Adapter", kelmora::nui::Adapter)
 public:
  // What the adapter asks of the panel that owns it.
  struct Owner {
    virtual ~Owner() = default;
    virtual void onDown(const kelmora::TouchPtr& touch, const std::string& item, const kelmora::nui::PanelPtr& cell) = 0;
    virtual void onUp(const kelmora::TouchPtr& touch, const std::string& item, const kelmora::nui::PanelPtr& cell) = 0;
    virtual void onCancel(const kelmora::TouchPtr& touch, const std::string& item, const kelmora::nui::PanelPtr& cell) = 0;
  };

  static constexpr const char* SKELETON = "ui/main_screen/resource_building_item_overhead.json";
  static constexpr double WIDTH = 150, HEIGHT = 170;

  // The owner refills `list` in place and calls _reportChange.
  ResourceGridAdapter(std::weak_ptr<Owner> owner, std::shared_ptr<std::vector<std::string>> list)
      : _popup(std::move(owner)), _list(std::move(list)) {}

  std::pair<double, double> getSize(const kelmora::Value& type) override;
  int getCount() override { return _list ? static_cast<int>(_list->size()) : 0; }
  // Builds a cell when none is recycled; either way the cell is bound to the index's item.
  kelmora::nui::PanelPtr getPanel(int index, const kelmora::nui::PanelPtr& panel) override;
  void updateItem(const kelmora::nui::PanelPtr& cell, int index);
  // The count text; none shows 0.
  static void updateCount(const kelmora::nui::PanelPtr& cell, std::optional<double> count = std::nullopt);

  const std::shared_ptr<std::vector<std::string>>& getList() const { return _list; }

 private:
  std::weak_ptr<Owner> _popup;
  std::shared_ptr<std::vector<std::string>> _list;
};

}  // namespace korvane
