#pragma once
// The campaign's path on the space map: one skeletal object whose bones "level_N" carry one mission
// button per mission of `config.space_map.campaign_levels`, in order, chapter by chapter. Each
// button hangs on its bone and follows it as the path animates; the path's "completed_N"
// animations show how far the campaign has come (the space map picks one on every show). The
// space map builds the path on its first show after opening and destroys it when it closes.

#include <memory>
#include <vector>

#include "kelmora/map/GameObject.h"
#include "platform/gfx/Layer.h"

namespace kelmora::spine {
class SpineObject;
}

namespace korvane {

class BoneAnchor;
class SpaceMapCampaignButton;

class SpaceMapMissionArrows : public kelmora::GameObject {
  KEL_CLASS(SpaceMapMissionArrows, "korvane.game.spacemap.SpaceMapMissionArrows", kelmora::GameObject)
 public:
  static constexpr const char* ID = "mission_arrows";
  static constexpr const char* SKELETON_LAYER = "spine";
  // Above the path, which is drawn at the object layer's base priority.
  static constexpr double BUTTON_PRIORITY_OFFSET = 100;

  // Loads the path's look `config.space_map.spines.mission_arrows`, then makes the buttons.
  static std::shared_ptr<SpaceMapMissionArrows> create(const kelmora::platform::gfx::LayerPtr& layer);
  explicit SpaceMapMissionArrows(kelmora::platform::gfx::LayerPtr layer);
  ~SpaceMapMissionArrows() override;

  const std::vector<std::shared_ptr<SpaceMapCampaignButton>>& getMissionButtons() const { return _buttons; }
  // The button of that campaign level, or null.
  std::shared_ptr<SpaceMapCampaignButton> getButtonByLevel(int level) const;
  // The path's own visibility, then every button's (each applies its visibility window).
  void setVisible(bool state) override;
  void setPriority(double priority, bool force = false) override;
  // Plays the progress animation "completed_" + index on the path's skeleton.
  void playProgress(int index);
  void destroy() override;
  bool isDestroyed() const { return _destroyed; }

  std::shared_ptr<kelmora::spine::SpineObject> skeleton() const;

 private:
  void createButtons();

  std::vector<std::shared_ptr<SpaceMapCampaignButton>> _buttons;
  std::vector<std::shared_ptr<BoneAnchor>> _anchors;
  bool _destroyed = false;
};

}  // namespace korvane
