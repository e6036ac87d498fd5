#pragma once
// The checkout's and the build's folders, as the test main hands them to every test
// (KEL_SOURCE_DIR, KEL_BINARY_DIR), with the fallbacks of a run from the checkout's root; the
// checkout's files and configuration modules; and the files of the bundle that the build
// assembles, which tests that need its art skip without.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/Json.h"

namespace kelmora::test {

inline std::string sourceDir() {
  const char* src = std::getenv("KEL_SOURCE_DIR");
  return src ? src : ".";
}

// The checkout's bundle folder: the configuration data, without the generated art.
inline std::string sourceBundle() { return sourceDir() + "/bundle"; }

inline std::filesystem::path binaryDir() {
  const char* bin = std::getenv("KEL_BINARY_DIR");
  return bin ? bin : "build";
}

// The text of a file of the checkout (its path inside the checkout); empty when there is none.
inline std::string sourceText(const std::string& file) {
  std::ifstream in(sourceDir() + "/" + file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A module of the checkout's bundle configuration ("items", "settings/colony"), decoded.
inline Value bundleConfig(const std::string& module) { return json::decode(sourceText("bundle/config/" + module + ".json")); }

// The build's assembled bundle.
inline std::filesystem::path assembledBundle() { return binaryDir() / "resources/Bundle/"; }

// Whether the assembled bundle holds the file (a path inside it).
inline bool bundleHas(const std::string& file) { return std::filesystem::exists(assembledBundle() / file); }

}  // namespace kelmora::test
