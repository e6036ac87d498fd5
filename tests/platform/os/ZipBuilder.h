#pragma once
// Builds zip archives for tests with libzip, hostile ones included: any entry name, symbolic
// links, folders.
#include <sys/stat.h>
#include <zip.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kelmora::test {

struct ZipEntry {
  std::string name;
  std::string data;
  // A symbolic link to `data`.
  bool link = false;
};

// The archive's bytes; written through a scratch file at `scratchPath`.
inline std::string buildZip(const std::vector<ZipEntry>& entries, const std::string& scratchPath) {
  int error = 0;
  zip_t* archive = zip_open(scratchPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) return {};
  for (const auto& entry : entries) {
    const bool folder = !entry.name.empty() && entry.name.back() == '/';
    zip_int64_t index = -1;
    if (folder) {
      index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      zip_source_t* source = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
      index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
      if (index < 0) zip_source_free(source);
    }
    if (index >= 0 && entry.link) {
      zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
  }
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    return {};
  }
  std::ifstream in(scratchPath, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace kelmora::test
