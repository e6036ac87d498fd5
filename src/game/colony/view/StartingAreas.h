#pragma once
// The colony's starting areas (`default_unfogged_areas`, each {radius, x, y, mine}) explored on
// the colony map: an area's unexplored ground becomes buildable out to the fog's extra radius and
// the fog is cut away over it (a mine's area by the mine cutter, its ground left as it is). Every
// load runs it after the fog's reset; an entry that is no such record is logged and skipped.

namespace korvane {

class BuildingMap;

void unfogStartingAreas(BuildingMap& map);

}  // namespace korvane
