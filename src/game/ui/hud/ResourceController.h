#pragma once
// The resource bar along the top right of the colony HUD: population, energy, oxygen, scraps and
// credits, with a warning animation and a short vibration when energy or oxygen runs out. Its
// drop-down opens the stock panel inside the bar's own panel tree, so the panel hides and shows
// with the bar. It also keeps the colony's item graph (what each item is made from and used for),
// rebuilt from the catalogues at every show, and, with the cheat switch, the cheat panel.

#include <memory>
#include <string>

#include "game/core/Updatable.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "kelmora/foundation/touches/Touch.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/gfx/Layer.h"
#include "game/ui/popup/CheatPanel.h"

namespace kelmora::spine {
class SpineObject;
}

namespace korvane {

class ResourcePanel;

class ResourceController : public kelmora::Object, public Updatable {
  KEL_CLASS(ResourceController, "korvane.ui.hud.ResourceController", kelmora::Object)
 public:
  static constexpr const char* SKELETON = "ui/main_screen/resource_hud.json";
  // The item categories the bar's own stock panel leaves out.
  static kelmora::Value IGNORE_LIST() { return kelmora::Value::list({"global"}); }

  // Builds the bar on the HUD layer; the cheat panel only with the cheat switch.
  explicit ResourceController(kelmora::platform::gfx::LayerPtr layer = nullptr);

  // Shows the bar, rebuilds the item graph and writes the values.
  void show();
  // An open stock panel stays open and comes back with the bar.
  void hide();
  bool handleTouch(const kelmora::TouchPtr& touch);
  void update(double) override { updateEconomyValues(); }
  void updateEconomyValues();

  void toggleResourcePanel();
  void hidePanelView();
  // The item's record {produced_from, used_for}, or nil outside the graph.
  kelmora::Value getItemConnections(const std::string& item) const;
  const kelmora::Value& getItemConnections() const { return _itemConnections; }

  // Absent without the cheat switch.
  const std::shared_ptr<CheatPanel>& getCheatPanel() const { return _cheatPanel; }

  // The drop-down and the population taps, as a finger would give them.
  void pressDropDown();
  void pressPeeps();

  // What tests look at.
  const kelmora::nui::PanelPtr& getView() const { return _view; }
  const std::shared_ptr<ResourcePanel>& getPanelView() const { return _panelView; }
  std::shared_ptr<kelmora::spine::SpineObject> getSpine() const;
  bool isShown() const { return _shown; }

 private:
  void _buildItemConnections();

  kelmora::platform::gfx::LayerPtr _layer;
  kelmora::nui::PanelPtr _view;
  kelmora::nui::PanelPtr _resourceSpine;
  std::shared_ptr<ResourcePanel> _panelView;
  std::shared_ptr<CheatPanel> _cheatPanel;
  kelmora::Value _itemConnections = kelmora::Value::table();
  double _lastEnergy = 1;
  double _lastOxygen = 1;
  bool _shown = false;
};

}  // namespace korvane
