#pragma once
// The animated fog over the unexplored colony. Until it arrives it only remembers which cells
// were cut and whether it shows.

#include <set>
#include <utility>

#include "game/CallLog.h"
#include "kelmora/map/MapTypes.h"
#include "platform/core/Object.h"

namespace korvane {

class ExplorationFog : public kelmora::Object, public CallLog {
  KEL_CLASS(ExplorationFog, "korvane.game.map.view.ExplorationFog", kelmora::Object)
 public:
  // Hides the fog and pauses its animation, or shows and resumes it.
  void disable() {
    record("disable");
    _enabled = false;
  }
  void enable() {
    record("enable");
    _enabled = true;
  }
  bool isEnabled() const { return _enabled; }
  // Reveals the fog around the cell; the cells within the radius count as cut.
  void cutCell(const kelmora::MapPair& cell, double radius, bool ignoreCameraBounds = false, const kelmora::Value& mask = {}) {
    record("cutCell", {cell.toValue(), radius, ignoreCameraBounds, mask});
    for (int dx = -static_cast<int>(radius); dx <= static_cast<int>(radius); ++dx) {
      for (int dy = -static_cast<int>(radius); dy <= static_cast<int>(radius); ++dy) {
        if (dx * dx + dy * dy <= radius * radius) _cut.insert({cell.x + dx, cell.y + dy});
      }
    }
  }
  bool isCut(const kelmora::MapPair& cell) const { return _cut.count({cell.x, cell.y}) > 0; }

 private:
  bool _enabled = true;
  std::set<std::pair<double, double>> _cut;
};

}  // namespace korvane
