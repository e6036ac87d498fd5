#pragma once
// One cell as a node of the map's draw-order graph: the priority it is given becomes the cell's
// priority on the map. With DEBUG_MODE each cell shows its priority on the map's layer (red while
// it is still below 1).

#include <memory>

#include "kelmora/map/MapTypes.h"
#include "platform/core/Object.h"
#include "platform/gfx/Layer.h"
#include "platform/gfx/TextBox.h"

namespace kelmora {

class CellPrioritySetter : public Object {
  KEL_CLASS(CellPrioritySetter, "kelmora.map.CellPrioritySetter", Object)
 public:
  static inline bool DEBUG_MODE = false;

  CellPrioritySetter(const MapPair& cell, Map* map, platform::gfx::LayerPtr layer);
  void setPriority(double priority);
  double getPriority() const { return _priority; }
  const MapPair& getCell() const { return _cell; }
  const std::shared_ptr<platform::gfx::TextBox>& getTextBox() const { return _textBox; }
  void destroy();

 private:
  void _setupDebugText();
  void _updateText();

  MapPair _cell;
  Map* _map;
  double _priority = 0;
  std::shared_ptr<platform::gfx::TextBox> _textBox;
  platform::gfx::LayerPtr _layer;
};

}  // namespace kelmora
