#pragma once
// Places new buildings on the colony map: a preview follows the finger until it is confirmed or
// aborted. Until placement arrives, start and abort only switch the placing state (recorded),
// and while placing every map touch is the buyer's.

#include <memory>
#include <string>

#include "game/CallLog.h"
#include "game/map/buildings/colony/BuildingFactory.h"
#include "kelmora/touches/Touch.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class BuildingMap;
class BuildingSelector;

class BuildingBuyer : public kelmora::Object, public CallLog {
  KEL_CLASS(BuildingBuyer, "korvane.game.map.manipulators.BuildingBuyer", kelmora::Object)
 public:
  BuildingBuyer(std::weak_ptr<BuildingMap> map, std::weak_ptr<BuildingSelector> selector)
      : _map(std::move(map)), _selector(std::move(selector)) {}
  std::shared_ptr<BuildingMap> getMap() const { return _map.lock(); }
  // The one building factory: construction sites, house upgrades and demolition make their
  // buildings with it.
  const std::shared_ptr<colony::BuildingFactory>& getBuildingFactory() const { return _factory; }

  // Begins placing the building; the owner and the cell are optional.
  void start(const std::string& buildingId, const kelmora::Value& owner = {}, const kelmora::Value& cell = {}) {
    record("start", {buildingId, owner, cell});
    _buying = true;
  }
  // True after cancelling a placement; false when idle.
  bool abort() {
    record("abort");
    bool was = _buying;
    _buying = false;
    return was;
  }
  bool isBuying() const { return _buying; }
  // True when the placement used the event.
  bool handleTouch(const std::shared_ptr<kelmora::Touch>&) {
    record("handleTouch");
    return _buying;
  }

 private:
  std::weak_ptr<BuildingMap> _map;
  std::weak_ptr<BuildingSelector> _selector;
  bool _buying = false;
  std::shared_ptr<colony::BuildingFactory> _factory = std::make_shared<colony::BuildingFactory>();
};

}  // namespace korvane
