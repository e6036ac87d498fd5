#include "game/colony/view/StartingAreas.h"

#include <cstddef>

#include "game/colony/BuildingMap.h"
#include "game/colony/view/ExplorationFog.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/map/CellsInRadius.h"

namespace korvane {

using kelmora::config;
using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.map.view.StartingAreas");
}

void unfogStartingAreas(BuildingMap& map) {
  Value areas = config()["default_unfogged_areas"];
  Value fog = config()["exploration_fog"];
  double extra = fog["extra_radius"].asNumber(0);
  for (std::size_t i = 1; i <= areas.len(); ++i) {
    Value area = areas[static_cast<int>(i)];
    if (!area.isTable() || !area[1].isNumber() || !area[2].isNumber() || !area[3].isNumber()) {
      log->error("a starting area is no {radius, x, y, mine}:", area);
      continue;
    }
    double radius = area[1].asNumber();
    kelmora::MapPair cell{area[2].asNumber(), area[3].asNumber()};
    bool mine = area[4].truthy();
    if (!mine) {
      // The cells getCellsInRadius gives, into a list kept from load to load: the largest area
      // holds thousands of cells, and growing a new list for it costs more than converting them.
      static kelmora::MapPairs cells;
      cells.clear();
      kelmora::forEachCellInRadius(cell, radius + extra, [](double x, double y) { cells.push_back({x, y}); });
      map.convertObjectGridAtCells(cells, {{BuildingMap::TILES::UnexploredBuildable, BuildingMap::TILES::Buildable}},
                                   true);
    }
    if (const auto& explorationFog = map.getFog()) {
      if (mine) {
        explorationFog->cutCell(cell, radius, true, fog["mine_cutter"]);
      } else {
        explorationFog->cutCell(cell, radius);
      }
    }
  }
}

}  // namespace korvane
