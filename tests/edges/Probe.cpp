// Includes a header of the map engine. Built against the map engine it compiles; built against the
// foundation alone (which does not depend on the map engine) it must not.
#include "kelmora/map/Map.h"

int kelIncludeProbe() { return 0; }
