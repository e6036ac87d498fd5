#pragma once
// Turns taps on the space map into actions; the space map makes one with itself and hands it its
// touches while it shows. A tap on a mission button runs the button, a tap on a ready opponent
// marker selects it (a tap on the selected one deselects it), and a tap beside them clears the
// selection. The tutorial can narrow what may be tapped: to one kind id ("lock_all" is no kind id,
// so nothing) and to the mission button of one level.

#include <memory>
#include <vector>

#include "kelmora/foundation/touches/Touch.h"
#include "kelmora/map/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/gfx/Layer.h"

namespace korvane {

class Enemy;
class EnemyController;
class MapController;
class PvpAttackPopup;

// What a tappable scene object other than an opponent marker does on a tap (a mission button
// opens its briefing), and the mission level it stands for (nil for none).
class SpaceMapTappable {
 public:
  virtual ~SpaceMapTappable() = default;
  virtual void onTouch() = 0;
  virtual kelmora::Value getMissionLevel() const { return {}; }
};

class SpaceMapObjectSelector : public kelmora::Object {
  KEL_CLASS(SpaceMapObjectSelector, "korvane.game.spacemap.SpaceMapObjectSelector", kelmora::Object)
 public:
  static constexpr const char* CAMPAIGN_BUTTON_ID = "campaign_button";
  static constexpr const char* ENEMY_ID = "enemy";
  // The kind ids that take taps and their weights: the heavier wins when both lie under the finger.
  static int idWeight(const kelmora::Value& id);

  // Only objects of that kind id take taps; nil lifts it.
  void setDesiredObjectID(const kelmora::Value& id) { _desiredObjectId = id; }
  const kelmora::Value& getDesiredObjectID() const { return _desiredObjectId; }
  // Mission buttons of other levels take no taps; nil lifts it.
  void setDesiredSpaceMapCampaignButtonLevel(const kelmora::Value& level) { _desiredLevel = level; }
  const kelmora::Value& getDesiredSpaceMapCampaignButtonLevel() const { return _desiredLevel; }

  // The colony map controller, given by the game's wiring at start-up, which also makes the one
  // attack popup (on the first call).
  void setMapController(std::weak_ptr<MapController> controller);
  const std::shared_ptr<PvpAttackPopup>& getAttackPopup() const { return _attackPopup; }

  // The object a tap over these props picks: walking them in order, the first prop of a tappable
  // kind id (the desired one when set) whose object is visible, replaced only by a later one of a
  // strictly greater weight. Null when none counts.
  std::shared_ptr<kelmora::GameObject> pick(const std::vector<kelmora::platform::gfx::PropPtr>& props) const;

  // A touch on the map whose objects lie on `layer` and whose opponents `enemies` holds. Handled
  // touches, camera gestures and moved touches are not consumed; while a message of the attack is
  // open every other touch is; of the rest all but the touch-up are not consumed; a touch-up
  // is consumed when it picks something (a marker still appearing included), and a tap on nothing
  // clears the selection.
  bool handleTouch(const kelmora::TouchPtr& touch, const kelmora::platform::gfx::LayerPtr& layer, EnemyController& enemies);

  // Selects the marker, or deselects it when it is the selected one; with reset or without a
  // marker, clears the selection. The attack popup shows its tooltip on the selected marker (on
  // `layer`, else the space map's object layer) and gets the touch.
  void updateEnemySelection(EnemyController& enemies, const std::shared_ptr<Enemy>& enemy, bool reset = false,
                            const kelmora::TouchPtr& touch = nullptr, const kelmora::platform::gfx::LayerPtr& layer = nullptr);

 private:
  kelmora::Value _desiredObjectId;
  kelmora::Value _desiredLevel;
  std::weak_ptr<MapController> _mapController;
  std::shared_ptr<PvpAttackPopup> _attackPopup;
};

}  // namespace korvane
