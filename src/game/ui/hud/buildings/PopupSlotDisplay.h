#pragma once
// A storage-style information popup on the older element kit: a building's slots as progress
// items, eight to a row, under the building's name. It closes itself once the dismiss function
// answers true. Nothing in the game makes one; the storage popup is PopupWarehouse.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/core/Updatable.h"
#include "kelmora/ui/elements/List.h"
#include "kelmora/ui/elements/Spine.h"
#include "game/ui/hud/buildings/InfoPopup.h"

namespace korvane {

class PopupSlotDisplay : public InfoPopup, public Updatable {
  KEL_CLASS(PopupSlotDisplay, "korvane.ui.hud.buildings.PopupSlotDisplay", InfoPopup)
 public:
  static constexpr const char* SKELETON = "ui/popups/popup_storage.json";
  static constexpr const char* ITEM_SKELETON = "ui/popups/resource_item_progress.json";
  static constexpr int ITEMS_PER_ROW = 8;
  using Dismiss = std::function<bool()>;

  PopupSlotDisplay(const kelmora::ObjectPtr& building, Dismiss dismiss);

  void show(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& args = {}) override;
  void hide() override;
  bool handleTouch(const kelmora::TouchPtr& touch) override;
  // Closes the popup once the dismiss function answers true.
  void update(double deltaTime) override;

  const std::shared_ptr<kelmora::ui::Spine>& getRoot() const { return _root; }
  const std::vector<std::shared_ptr<kelmora::ui::List>>& getRows() const { return _rows; }

 protected:
  // The element kit's root is the whole view, built with the popup.
  void _setupLayout() override {}
  kelmora::nui::PanelPtr _createLayout() override { return nullptr; }

 private:
  Dismiss _dismiss;
  std::shared_ptr<kelmora::ui::Spine> _root;
  std::shared_ptr<kelmora::ui::List> _list;
  std::vector<std::shared_ptr<kelmora::ui::List>> _rows;
};

}  // namespace korvane
