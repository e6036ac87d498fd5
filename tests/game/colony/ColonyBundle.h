#pragma once
// The bundle the colony map tests read: the source bundle's configuration and whether the build
// has assembled the bundle with the colony map's generated files.

#include "support/TestFolders.h"

namespace korvane::test {

using kelmora::test::sourceBundle;

inline bool colonyBundleAssembled() { return kelmora::test::bundleHas("map_markup.json"); }

}  // namespace korvane::test
