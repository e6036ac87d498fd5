#pragma once
// One mission's button on the space map's campaign path: the mission's title and number, and its
// state (locked, or open with the best stars won so far) as the campaign controller tells it. A tap
// on a shown button, open or locked, opens the mission's briefing. Buttons more than
// VISIBLE_LEVEL_OFFSET levels beyond the current campaign level stay hidden whatever the path asks.
//
// From its creation to its destruction it hears every event: a won mission of its own level, or of
// the level below (whose win may open it), refreshes its state, even while the scene is hidden
// during a battle.

#include <memory>
#include <string>

#include "game/core/config/CampaignLevels.h"
#include "game/space/SpaceMapObjectSelector.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/map/GameObject.h"
#include "platform/core/Value.h"
#include "platform/gfx/Layer.h"

namespace kelmora::spine {
class SpineObject;
}

namespace korvane {

class SpaceMapCampaignButton : public kelmora::GameObject, public kelmora::EventHandler, public SpaceMapTappable {
  KEL_CLASS(SpaceMapCampaignButton, "korvane.game.spacemap.SpaceMapCampaignButton", kelmora::GameObject)
 public:
  static constexpr const char* ID = "campaign_button";
  static constexpr const char* EVENT_SELECT_MISSION = "select_mission";
  static constexpr int VISIBLE_LEVEL_OFFSET = 5;
  static constexpr int STATE_TRACK = 1;
  static constexpr int STARS_TRACK = 2;

  // Built with the configured look `config.space_map.spines.campaign_level` and registered for
  // the events.
  static std::shared_ptr<SpaceMapCampaignButton> create(const kelmora::platform::gfx::LayerPtr& layer);
  explicit SpaceMapCampaignButton(kelmora::platform::gfx::LayerPtr layer);
  ~SpaceMapCampaignButton() override;

  // Keeps the record and chapter, shows the state and writes the title and number.
  void setMissionConfig(const CampaignMissionRecord& record, int chapter);
  // The record's level (nil before a record is given).
  kelmora::Value getMissionLevel() const override;
  int getLevel() const { return _level; }
  int getChapter() const { return _chapter; }

  // Opens the briefing of the mission, fires "select_mission" with the button, plays "click".
  void onTouch() override;
  // True shows the button only within the visibility window.
  void setVisible(bool state) override;
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
  void destroy() override;
  bool isDestroyed() const { return _destroyed; }

  // Asks the campaign controller for the stars and whether the mission may start, and shows both.
  void refreshState();
  std::shared_ptr<kelmora::spine::SpineObject> skeleton() const;

 private:
  int _level = 0;
  int _chapter = 0;
  kelmora::Value _title;
  bool _destroyed = false;
};

}  // namespace korvane
