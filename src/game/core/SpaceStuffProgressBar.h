#pragma once
// The small gauge that stands beside a port expansion and shows how full the player's store of
// fusion cells or space food is: the skeleton of the configuration's `space_stuff_progress_bar`
// record, its "progress" animation held at the store's share of the cap (time 0 empty, 1 full).
// It has no placement of its own: the owner sets its root prop's location and its draw priority
// and destroys it with itself. Not saved.

#include <optional>

#include "kelmora/map/GameObject.h"

namespace korvane {

class SpaceStuffProgressBar : public kelmora::GameObject {
  KEL_CLASS(SpaceStuffProgressBar, "korvane.game.SpaceStuffProgressBar", kelmora::GameObject)
 public:
  static constexpr const char* ID = "space_stuff_progress_bar";
  static constexpr const char* PROGRESS_ANIMATION = "progress";

  explicit SpaceStuffProgressBar(kelmora::platform::gfx::LayerPtr layer) : GameObject(std::move(layer)) {}

  // Loads the drawing from the configuration (nothing drawn, logged, without the record).
  void initialize();
  void setMaxValue(double value) { _maxValue = value; }
  // Holds "progress" on every skeleton at value / cap, not clamped: a store above its cap holds
  // the animation beyond its end. A cap of 0 or less shows an empty gauge.
  void setProgress(double value);

  double getMaxValue() const { return _maxValue; }
  double getCurValue() const { return _curValue; }
  // The time "progress" was last held at.
  double getFraction() const { return _fraction; }

 private:
  double _maxValue = 0;
  double _curValue = 0;
  double _fraction = 0;
};

}  // namespace korvane
