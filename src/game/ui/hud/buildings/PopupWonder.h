#pragma once
// The information popup of a wonder: the stages with their rewards, the current stage's input
// with its delivery, the stage's total progress (the stage animation held at that fraction) and
// the claim, which pays the finished stage's reward and is the only way a wonder advances.

#include <string>
#include <vector>

#include "game/ui/hud/buildings/InfoPopup.h"

namespace korvane {

namespace colony {
class Wonder;
}

class PopupWonder : public InfoPopup {
  KEL_CLASS(PopupWonder, "korvane.ui.hud.buildings.PopupWonder", InfoPopup)
 public:
  static constexpr const char* SKELETON = "ui/popups/popup_wonder.json";
  // The stage animations play on this track; "appear" and "disappear" too.
  static constexpr int STAGE_TRACK = 1;
  static constexpr int MAX_STAGES = 10;

  explicit PopupWonder(const kelmora::ObjectPtr& building) : InfoPopup(building) {}

  void show(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& args = {}) override;
  // Pays the current stage's reward by its id ("scraps", "credits", "ship_box", "resource_box",
  // "permanent"), then the wonder's next stage; nothing while the stage is not ready.
  void claim();

  int getCurrentStage() const { return _currentStage; }
  const std::vector<ItemEntry>& getInputItems() const { return _inputItems; }
  // "stage_" with the two-digit stage and "_complete", "_claim" or "_progress".
  std::string _getStageAnim() const;
  // The fraction the stage animation is held at: the delivered share of the stage's input.
  double getTotalProgress() const;

 protected:
  void _setupLayout() override;
  void _updateData() override;
  kelmora::nui::PanelPtr _createLayout() override;

 private:
  std::shared_ptr<colony::Wonder> wonder() const;
  void _setupInput();
  void _resetInput();
  void _setStageText();
  void _playStage();
  bool _stageAnimationBusy();

  int _currentStage = 1;
  std::vector<ItemEntry> _inputItems;
};

}  // namespace korvane
