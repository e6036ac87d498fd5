/*
 * Reads whole files as raw bytes and tests for regular files.
 */
#include "platform/os/FileRead.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kelmora::platform {

std::optional<std::string> readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  // An empty file sets failbit on out, not in, so it yields an empty string.
  out << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return out.str();
}

bool fileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace kelmora::platform
