#pragma once
// What the opponent markers need of the space map that shows them: whether it is open, the layer
// its objects are drawn on, its object list and the clearing of its opponent selection. The space
// map implements it.

#include <memory>

#include "kelmora/map/GameObject.h"
#include "platform/gfx/Layer.h"

namespace korvane {

class OpponentMap {
 public:
  virtual ~OpponentMap() = default;
  // True from the map's show until it is really taken down (also while hidden for a battle).
  virtual bool isShowing() const = 0;
  virtual kelmora::platform::gfx::LayerPtr getObjectLayer() const = 0;
  virtual void insertObject(const std::shared_ptr<kelmora::GameObject>& object) = 0;
  virtual void removeObject(const std::shared_ptr<kelmora::GameObject>& object) = 0;
  // Clears the opponent selection and hides the attack tooltip.
  virtual void updateEnemySelection() = 0;
};

}  // namespace korvane
