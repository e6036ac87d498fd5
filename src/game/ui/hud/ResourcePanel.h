#pragma once
// The stock panel: a scrolling grid of the items in the colony's warehouses with their counts,
// four category filters and a header with the warehouses' fill. Holding a finger on an item shows
// its item card; with a selection callback the panel is an item picker instead, and lifting the
// finger on an item picks it.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/core/Updatable.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/gfx/Layer.h"
#include "game/ui/hud/ResourceGridAdapter.h"

namespace kelmora::spine {
class SpineObject;
}

namespace korvane {

class CheatPanel;

class ResourcePanel : public kelmora::Object, public Updatable, public ResourceGridAdapter::Owner {
  KEL_CLASS(ResourcePanel, "korvane.ui.hud.ResourcePanel", kelmora::Object)
 public:
  using SelectionCallback = std::function<void(const std::string& item, const kelmora::nui::PanelPtr& cell)>;

  // The filter words, in this order.
  static constexpr std::array<const char*, 4> FILTERS{"collectibles", "electricity", "food", "mining"};
  // The item card's offset from the finger.
  static constexpr std::array<double, 2> CARD_OFFSET{-400, -100};

  // `container` receives the panel; the cheat panel is kept only with the cheat switch.
  ResourcePanel(kelmora::nui::PanelPtr container, std::shared_ptr<CheatPanel> cheats = nullptr);

  void hideZeroItems(bool hide) { _hideZeroItems = hide; }
  void hideNotSellableItems(bool hide) { _hideNotSellableItems = hide; }

  // Builds the panel once: fills it, adds it to the container and enters the UI loop.
  void showResourcePanel(const kelmora::platform::gfx::LayerPtr& layer, SelectionCallback selectionCallback = {},
                         const kelmora::Value& ignoreList = {});
  // Takes the panel down for good; showResourcePanel can build it again.
  void hidePanelView();
  void show(const kelmora::platform::gfx::LayerPtr& layer);
  void hide();

  // Builds the grid's list from item type -> count.
  void filter(const kelmora::Value& items);
  void toggleFilter(const std::string& word);

  void onDown(const kelmora::TouchPtr& touch, const std::string& item, const kelmora::nui::PanelPtr& cell) override;
  void onUp(const kelmora::TouchPtr& touch, const std::string& item, const kelmora::nui::PanelPtr& cell) override;
  void onCancel(const kelmora::TouchPtr& touch, const std::string& item, const kelmora::nui::PanelPtr& cell) override;

  // Counts of the visible cells; with exactly 1 (the 1 s loop) the header's fill too.
  void update(double deltaTime) override;

  // What tests and the bar look at.
  const kelmora::nui::PanelPtr& getView() const { return _view; }
  const std::vector<std::string>& getList() const { return *_list; }
  const std::shared_ptr<ResourceGridAdapter>& getAdapter() const { return _adapter; }
  const kelmora::nui::PanelPtr& getIdentityCard() const { return _identityCard; }
  bool isFilterOn(const std::string& word) const;
  bool isPicker() const { return static_cast<bool>(_callback); }
  std::shared_ptr<kelmora::spine::SpineObject> getHeader() const;
  std::shared_ptr<kelmora::spine::SpineObject> getFilters() const;
  kelmora::nui::PanelPtr getGrid() const;

 private:
  void _createPanelLayout();
  void _fillPanel();
  void closeCard();

  kelmora::nui::PanelPtr _container;
  kelmora::platform::gfx::LayerPtr _layer;
  kelmora::nui::PanelPtr _view;
  kelmora::nui::PanelPtr _header;
  SelectionCallback _callback;
  kelmora::Value _ignore;
  std::map<std::string, bool> _filters;
  bool _hideZeroItems = false;
  bool _hideNotSellableItems = false;
  std::shared_ptr<std::vector<std::string>> _list = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<ResourceGridAdapter> _adapter;
  kelmora::nui::PanelPtr _identityCard;
  std::shared_ptr<CheatPanel> _cheatPanel;
};

}  // namespace korvane
