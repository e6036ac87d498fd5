#pragma once
// The mission briefing: the window a tap on a campaign button opens. It shows the mission's title,
// the goal and reward of each star, the enemy ships to expect and the space-food price, with an
// attack button and a close button. Attack starts the mission, or opens the damaged-ship warning
// or the not-enough-space-food dialog instead. The campaign controller keeps at most one and
// builds a new one for each tap; a closed briefing is never shown again.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/core/config/CampaignLevels.h"
#include "game/ui/Window.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class CampaignMissionController;
class Ship;

class CampaignMissionConfirmationWindow : public kelmora::Object, public Window {
  KEL_CLASS(CampaignMissionConfirmationWindow, "korvane.game.campaign.CampaignMissionConfirmationWindow", kelmora::Object)
 public:
  static constexpr double SHIP_SCALE = 0.85;
  static constexpr const char* SKELETON = "ui/multiplayer/level_info.json";
  static constexpr const char* ENEMY_SKELETON = "ui/main_screen/build_menu/build_building_item_resource.json";
  // The miniatures are drawn this far under the enemy list (their parts one above, their
  // thrusters below), over the briefing's own picture.
  static constexpr double MINIATURE_UNDER_LIST = 5;
  // A station hull is drawn this much smaller again, to fit beside the ships.
  static constexpr double STATION_SCALE = 0.26;
  static constexpr const char* CLOSE = "close_click";
  static constexpr const char* ATTACK = "attack_click";

  // One element of the enemy list: a hull type, the first record met of it and how many.
  struct EnemyGroup {
    std::string shipId;
    kelmora::Value record;
    int count = 0;
  };

  ~CampaignMissionConfirmationWindow() override;
  void initialize(std::weak_ptr<CampaignMissionController> controller, int chapter, int mission);
  void show(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& args = {}) override;
  // Destroys the panel; the briefing does not show again.
  void hide() override;
  bool handleTouch(const kelmora::TouchPtr& touch) override;
  std::optional<bool> isShowing() const override;
  // Another mission: the title, rewards and goals are written again.
  void updateLayout(int chapter, int mission);

  // False makes the close button do nothing (the tutorial's hold on the briefing).
  void setCanClose(bool can) { _canClose = can; }
  bool canClose() const { return _canClose; }
  int getChapterID() const { return _chapterID; }
  int getMissionID() const { return _missionID; }

  // The buttons, as a tap runs them.
  void close();
  void attack();
  bool isAttackEnabled() const;

  // The enemies to expect: the battle's own, those its triggers spawn and, until the mission is
  // won, its first-time extras; grouped by hull type, in the order first met.
  static std::vector<EnemyGroup> enemyGroups(const CampaignMissionRecord& mission, bool neverWon);
  const std::vector<EnemyGroup>& getEnemyGroups() const { return _groups; }
  // The list's elements and the miniature ship in each, in the order of the groups.
  const std::vector<kelmora::nui::PanelPtr>& getEnemyElements() const { return _elements; }
  const std::vector<std::shared_ptr<Ship>>& getMiniatures() const { return _enemies; }
  // The panel tree; none once hidden.
  const kelmora::nui::PanelPtr& getPanel() const { return _panel; }
  // The text written into a tag of the skeleton; empty when none.
  std::string getText(const std::string& tag) const;
  // The animation played on a track of the skeleton; empty when none.
  std::string getAnimation(int track) const;

 private:
  kelmora::nui::PanelPtr body() const;
  void buildLayout();
  void fillTexts();
  void fillShow();
  // A combat ship of the group's hull on the enemy team, in the element's icon slot.
  std::shared_ptr<Ship> makeMiniature(const EnemyGroup& group, const kelmora::nui::PanelPtr& element);
  void setText(const std::string& tag, const std::string& text);
  void play(const std::string& animation, int track, bool loop);
  std::shared_ptr<CampaignMissionController> controller() const { return _missionController.lock(); }

  std::weak_ptr<CampaignMissionController> _missionController;
  int _chapterID = 0;
  int _missionID = 0;
  kelmora::nui::PanelPtr _panel;
  bool _canClose = true;
  std::vector<std::shared_ptr<Ship>> _enemies;
  std::vector<kelmora::nui::PanelPtr> _elements;
  std::vector<EnemyGroup> _groups;
  std::map<std::string, std::string> _texts;
  std::map<int, std::string> _animations;
  bool _destroyed = false;
  bool _filled = false;
};

}  // namespace korvane
