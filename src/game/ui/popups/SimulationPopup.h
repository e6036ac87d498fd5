#pragma once
// The report of what the colony produced and ate while the game was away: the produced items (a
// net count above 0) in the upper grid, the eaten ones (a count below 0) in the lower one, each
// an item widget with its signed count in green or red. Pressing an item shows its card until the
// finger lifts, one card at a time. The economy opens it at load when it has something to report;
// nothing of it is saved.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/ui/Window.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class SimulationPopup : public kelmora::Object, public Window {
  KEL_CLASS(SimulationPopup, "korvane.ui.popups.SimulationPopup", kelmora::Object)
 public:
  static constexpr const char* SKELETON = "ui/popups/popup_report.json";
  static constexpr int COLUMNS = 8;
  static constexpr const char* PRODUCED_GRID = "items_list";
  static constexpr const char* EATEN_GRID = "food_list";

  // Item type id -> count produced (above 0), and item type id -> count eaten (below 0); other
  // entries are left out.
  SimulationPopup(kelmora::Value produced, kelmora::Value eaten);
  ~SimulationPopup() override;

  // Remembers the layer (the item card shows on it), shows the view and plays "popup_open".
  void show(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& args = {}) override;
  void hide() override;
  bool handleTouch(const kelmora::TouchPtr& touch) override;
  std::optional<bool> isShowing() const override { return _showing; }
  // The cancel control: off the popup stack, the view destroyed.
  void close();

  // The signed count with two decimals, in the strong green above 0 and the strong red below.
  static std::string countText(double amount);

  const kelmora::Value& getProduced() const { return _produced; }
  const kelmora::Value& getEaten() const { return _eaten; }
  struct Entry {
    std::string itemType;
    kelmora::nui::PanelPtr widget;
  };
  const std::vector<Entry>& getProducedItems() const { return _producedItems; }
  const std::vector<Entry>& getEatenItems() const { return _eatenItems; }
  const kelmora::nui::PanelPtr& getCard() const { return _card; }
  const std::string& getCardItem() const { return _cardItem; }

  // A finger down on an item, and up or cancelled.
  void onDown(const kelmora::TouchPtr& touch, const std::string& itemType, const kelmora::nui::PanelPtr& widget);
  void closeCard();

 private:
  void buildLayout();
  void fill(const kelmora::Value& amounts, bool produced, std::vector<Entry>& into);
  void wire();

  kelmora::Value _produced;
  kelmora::Value _eaten;
  std::vector<Entry> _producedItems;
  std::vector<Entry> _eatenItems;
  kelmora::platform::gfx::LayerPtr _shownLayer;
  kelmora::nui::PanelPtr _card;
  std::string _cardItem;
  bool _showing = false;
  bool _wired = false;
};

}  // namespace korvane
