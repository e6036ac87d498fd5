#pragma once
// A building's stock display as the player's stock-info setting sees it: a row that is switched
// on (built from the building's slots) or off (nothing drawn). The item displays implement it;
// the building base only hands its displays out.

namespace korvane {

class StockDisplay {
 public:
  virtual ~StockDisplay() = default;
  virtual void enable() = 0;
  virtual void disable() = 0;
};

}  // namespace korvane
