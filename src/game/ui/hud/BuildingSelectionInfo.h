#pragma once
// The panel at the bottom left of the colony HUD while a map object is selected. For a building:
// its name, workers or residents against the places, its energy, up to two warnings, and its
// production chain with live fills and the cycle's progress. For an alien hive: its aliens and
// health. The selection row shows it after every selection and hides it with the selection; it
// sits in the game's UI objects while it shows, so its numbers follow every recount.
//
//   info.show(building);          // the name and the chain are built here
//   info.updateBuildingPanel();   // warnings again (a building's indicator refreshed)
//   info.update(0);               // numbers and fills

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "game/core/Updatable.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/map/MapObject.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/gfx/Layer.h"
#include "game/ui/hud/buildings/IconUtil.h"

namespace korvane {

class BuildingSelectionInfo : public kelmora::Object,
                              public IconUtil::ProductionDisplay,
                              public kelmora::EventHandler,
                              public Updatable {
  KEL_CLASS(BuildingSelectionInfo, "korvane.ui.hud.BuildingSelectionInfo", kelmora::Object)
 public:
  // Input types that fit the chain at full icon size.
  static constexpr int MAX_ELEMENTS = 3;
  static constexpr const char* INFO_SKELETON = "ui/main_screen/building_selection_info.json";
  static constexpr const char* TIP_SKELETON = "ui/main_screen/building_selection_tip.json";
  static constexpr const char* HIVE_SKELETON = "ui/main_screen/hive_selection.json";
  static constexpr const char* INDICATOR_SKELETON = "ui/indicators/building_indicator_static.json";

  BuildingSelectionInfo() = default;
  // Keeps the layer, builds the building panel and listens to every event.
  void initialize(kelmora::platform::gfx::LayerPtr layer);
  void show(const std::shared_ptr<kelmora::MapObject>& building);
  void hide();
  void updateBuildingPanel();
  void update(double dt) override;
  // The building panel shows (not the hive panel).
  bool isVisible() const;
  bool isShowing() const { return _isShowing; }

  kelmora::nui::PanelPtr getView() override { return _buildingPanel; }
  kelmora::ObjectPtr getBuilding() override { return _building.lock(); }
  const kelmora::nui::PanelPtr& getHivePanel() const { return _hivePanel; }
  const kelmora::nui::PanelPtr& getCurrentPanel() const { return _currentPanel; }
  double getScale() const { return _scale; }
  // The icon scale of the chain last built.
  double getIconScale() const { return _iconScale; }

  void handleEvent(const std::string& event, const kelmora::Args& args) override;

  // What the panel's texts and tip were last given, by tag (BUILDING_NAME, PEEPS_NUMBER,
  // ENERGY_NUMBER, 1_ICON_DESCRIPTION, 2_ICON_DESCRIPTION, ALIEN_NUMBER, HIVE_PERCENTAGE).
  std::string getText(const std::string& tag) const { return _texts[tag].asString(""); }
  // The tip's animation ("" while the tip is hidden), and each place's icon: an item texture, a
  // record {skin = the indicator's skin}, or nil.
  const std::string& getTipAnimation() const { return _tipAnimation; }
  const kelmora::Value& getTipIcon(int place) const { return _tipIcons[place == 2 ? 1 : 0]; }
  const std::string& getStateAnimation() const { return _stateAnimation; }

  // A hive's health text: one decimal, never below 0, and "%".
  static std::string healthText(double percentage);

 protected:
  // Leaves the event bus; nothing in the game destroys the panel.
  void onDestroy() override;

 private:
  void _createBuildingPanel();
  void _createHivePanel();
  void _updateData();
  void _writeHiveData();
  void _updateTip(const std::shared_ptr<kelmora::MapObject>& object);
  void _clearChain();
  void setText(const kelmora::nui::PanelPtr& panel, const std::string& tag, const std::string& text);
  void setTipIcon(int place, const kelmora::Value& icon);

  kelmora::platform::gfx::LayerPtr _layer;
  double _scale = 1;
  std::weak_ptr<kelmora::MapObject> _building;
  kelmora::nui::PanelPtr _buildingPanel;
  kelmora::nui::PanelPtr _buildingInfo;
  kelmora::nui::PanelPtr _buildingTip;
  kelmora::nui::PanelPtr _productionList;
  kelmora::nui::PanelPtr _hivePanel;
  kelmora::nui::PanelPtr _hiveDisplay;
  kelmora::nui::PanelPtr _currentPanel;
  bool _isShowing = false;
  bool _registered = false;
  double _iconScale = 0;
  kelmora::Value _texts = kelmora::Value::table();
  std::string _tipAnimation;
  std::array<kelmora::Value, 2> _tipIcons;
  std::string _stateAnimation;
};

}  // namespace korvane
