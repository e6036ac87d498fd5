#pragma once
// The rows of place icons over a building, one StaffBox per worker type of its staff record,
// side by side and centred on the offset: all the places stand SIZE apart, worker places first,
// then engineers', then scientists'. A disabled display (construction sites, houses) builds and
// shows nothing.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/workers/items/StaffBox.h"
#include "game/workers/items/StaffSlots.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class StaffDisplay : public kelmora::Object {
  KEL_CLASS(StaffDisplay, "korvane.game.items.StaffDisplay", kelmora::Object)
 public:
  // `staffCfg`: worker type -> number of places.
  void initialize(const kelmora::platform::gfx::LayerPtr& layer, const std::shared_ptr<kelmora::GameObject>& owner,
                  const StaffSlotsPtr& staffSlots, const kelmora::Value& staffCfg, std::pair<double, double> offset,
                  bool disabled = false);
  // Each row shows its type's staff slot of the group.
  void refresh();
  void setPriority(double priority);
  void setVisible(bool visible);
  // destroy() (idempotent) destroys every row.

  bool isDisabled() const { return _disabled; }
  const std::map<std::string, StaffBoxPtr, std::less<>>& getStaffBoxes() const { return _staffBoxes; }

 protected:
  void onDestroy() override;

 private:
  StaffSlotsPtr _staffSlots;
  kelmora::Value _staffCfg;
  std::pair<double, double> _offset;
  kelmora::platform::gfx::LayerPtr _layer;
  std::weak_ptr<kelmora::GameObject> _owner;
  std::map<std::string, StaffBoxPtr, std::less<>> _staffBoxes;
  // The types of the staff record in row order.
  std::vector<std::string> _types;
  bool _disabled = false;
};
using StaffDisplayPtr = std::shared_ptr<StaffDisplay>;

}  // namespace korvane
