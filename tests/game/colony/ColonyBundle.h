#pragma once
// The bundle the colony map tests read: the source bundle's configuration and whether the build
// has assembled the bundle with the colony map's generated files.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace korvane::test {

inline std::string sourceBundle() {
  const char* src = std::getenv("KEL_SOURCE_DIR");
  return std::string(src ? src : ".") + "/bundle";
}

inline bool colonyBundleAssembled() {
  const char* bin = std::getenv("KEL_BINARY_DIR");
  return std::filesystem::exists(std::filesystem::path(bin ? bin : "build") / "resources/Bundle/map_markup.json");
}

}  // namespace korvane::test
