#pragma once
// One row of place icons over a building for one worker type: an empty-place icon for every free
// place and the face of every worker present. A place promised to a worker on its way still shows
// the empty-place icon.

#include <memory>
#include <string>
#include <vector>

#include "game/workers/items/StaffSlot.h"
#include "kelmora/map/GameObject.h"
#include "platform/core/Object.h"
#include "platform/gfx/Layer.h"
#include "platform/gfx/Prop.h"

namespace korvane {

class StaffBox : public kelmora::Object {
  KEL_CLASS(StaffBox, "korvane.game.items.StaffBox", kelmora::Object)
 public:
  // The width of one place.
  static constexpr double SIZE = 110;
  // Rows draw above everything of their building and its neighbours' badges.
  static constexpr double PRIORITY_OFFSET = 1000000;

  // A root prop hung from the owner's root prop, and one empty-place icon per place, SIZE apart.
  void initialize(const kelmora::platform::gfx::LayerPtr& layer, const std::shared_ptr<kelmora::GameObject>& owner,
                  const std::string& staffType, int countMax, int count = 0);
  // Shows the faces of the workers the slot holds, in place order, on empty-place icons.
  void setStaff(const StaffSlotPtr& slot);
  void setPos(double x, double y);
  void setVisible(bool visible);
  void setPriority(double priority);
  // destroy() (idempotent) takes the icons and the root off the layer.

  const kelmora::platform::gfx::PropPtr& getRoot() const { return prop; }
  const std::vector<kelmora::platform::gfx::PropPtr>& getIcons() const { return _props; }
  // The image an icon shows: a face or the empty-place icon.
  const std::vector<std::string>& getIconImages() const { return _images; }

  // The root of the row.
  kelmora::platform::gfx::PropPtr prop;

 protected:
  void onDestroy() override;

 private:
  void setIcon(std::size_t index, const std::string& image);

  std::string _type;
  std::weak_ptr<kelmora::GameObject> _owner;
  int _count = 0;
  int _countMax = 0;
  std::vector<kelmora::platform::gfx::PropPtr> _props;
  std::vector<std::string> _images;
  kelmora::platform::gfx::LayerPtr _layer;
};
using StaffBoxPtr = std::shared_ptr<StaffBox>;

}  // namespace korvane
