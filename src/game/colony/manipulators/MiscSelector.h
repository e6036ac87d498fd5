#pragma once
// Gives a tap on a map object that is not a building but answers a tap of its own (a crate) to
// that object, before the building selector sees the tap. It ignores the fog, and takes nothing
// while the building selector is switched off. The touches it is offered are recorded (CallLog)
// for the map controller's routing tests.

#include <memory>

#include "game/core/CallLog.h"
#include "kelmora/foundation/touches/Touch.h"
#include "platform/core/Object.h"

namespace korvane {

class BuildingMap;
class BuildingSelector;

class MiscSelector : public kelmora::Object, public CallLog {
  KEL_CLASS(MiscSelector, "korvane.game.map.manipulators.MiscSelector", kelmora::Object)
 public:
  explicit MiscSelector(std::weak_ptr<BuildingMap> map = {}, std::weak_ptr<BuildingSelector> buildingSelector = {})
      : _map(std::move(map)), _buildingSelector(std::move(buildingSelector)) {}

  // True when the tap went to an object.
  bool handleTouch(const std::shared_ptr<kelmora::Touch>& touch);

 private:
  std::weak_ptr<BuildingMap> _map;
  std::weak_ptr<BuildingSelector> _buildingSelector;
};

}  // namespace korvane
