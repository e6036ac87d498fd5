#pragma once
// Whole-file reads for code above the platform layer that must read a file by path (skeleton
// files, which carry their own JSON).

#include <optional>
#include <string>

namespace kelmora::platform {

// The file's bytes, or nothing when it cannot be opened or read.
std::optional<std::string> readWholeFile(const std::string& path);
bool fileExists(const std::string& path);

}  // namespace kelmora::platform
