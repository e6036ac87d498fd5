#pragma once
// The opponent markers' side of the space map while the map is the core's stand-in (which has
// no scene): whether the map shows is the stand-in's, and the object list and the layer the
// markers are drawn on are kept here. Destroying the objects is the map's close.

#include <functional>
#include <memory>
#include <vector>

#include "game/space/OpponentMap.h"
#include "platform/core/Object.h"

namespace korvane {

class StandInOpponentMap : public kelmora::Object, public OpponentMap {
  KEL_CLASS(StandInOpponentMap, "korvane.game.space.StandInOpponentMap", kelmora::Object)
 public:
  // Told when the opponent selection is cleared.
  explicit StandInOpponentMap(std::function<void()> onClearSelection = {}) : _onClearSelection(std::move(onClearSelection)) {}
  bool isShowing() const override;
  kelmora::platform::gfx::LayerPtr getObjectLayer() const override;
  void setObjectLayer(kelmora::platform::gfx::LayerPtr layer) { _layer = std::move(layer); }
  void insertObject(const std::shared_ptr<kelmora::GameObject>& object) override;
  void removeObject(const std::shared_ptr<kelmora::GameObject>& object) override;
  void updateEnemySelection() override;
  const std::vector<std::shared_ptr<kelmora::GameObject>>& getObjects() const { return _objects; }
  void destroyObjects();

 private:
  mutable kelmora::platform::gfx::LayerPtr _layer;
  std::vector<std::shared_ptr<kelmora::GameObject>> _objects;
  std::function<void()> _onClearSelection;
};

}  // namespace korvane
