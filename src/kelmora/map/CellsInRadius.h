#pragma once
// The cells within a radius of a start, visited one by one without building a list: the starting
// areas, the fog cuts and the hives' blocked areas walk thousands of cells per load, and what they
// do per cell costs less than the list. Map::getCellsInRadius is this visit gathered.
//
// The order is fixed: the cells on an axis through a whole-numbered start come twice. Callers that
// keep an order (a random draw by position) rely on it.

#include <cmath>

#include "kelmora/map/Map.h"
#include "kelmora/map/MapTypes.h"

namespace kelmora {

// visit(x, y) for every cell within `radius` of `start`.
template <typename Visit>
void forEachCellInRadius(const MapPair& start, double radius, Visit&& visit) {
  const double walkX = std::floor(start.x + 0.5), walkY = std::floor(start.y + 0.5);
  const double loX = std::floor(start.x), loY = std::floor(start.y);
  const double hiX = std::ceil(start.x), hiY = std::ceil(start.y);
  for (double y = walkY;; ++y) {
    bool any = false;
    for (double x = walkX; Map::isWithinRadius(x - start.x, y - start.y, radius); ++x) {
      // Each step of the quarter stands for four cells, one per quarter of the circle.
      const double dx = x - loX, dy = y - loY;
      visit(loX + dx, loY + dy);
      visit(loX + dx, hiY - dy);
      visit(hiX - dx, loY + dy);
      visit(hiX - dx, hiY - dy);
      any = true;
    }
    if (!any) break;
  }
}

}  // namespace kelmora
