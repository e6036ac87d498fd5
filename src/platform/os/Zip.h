#pragma once
// Unpacking zip archives (libzip) that came from outside: every entry is checked before a byte
// of it is written, and an archive that breaks any rule leaves nothing behind.
//
// Refused: names that are empty, absolute, hold ".." or "." components, empty components,
// backslashes, colons or control characters; symbolic links and other entries that are neither
// files nor folders; an entry larger than the entry cap, a total larger than the total cap, more
// entries than the entry count cap (sizes are counted as the bytes come out, not as the archive
// claims them); duplicate names; damaged or encrypted data. The archive is unpacked into a
// staging folder beside the target folder, which is renamed into place only when every entry
// came out whole.

#include <cstdint>
#include <string>
#include <string_view>

namespace kelmora::platform::zip {

struct Limits {
  std::size_t maxEntries = 4096;
  std::uint64_t maxEntryBytes = 64ull << 20;
  std::uint64_t maxTotalBytes = 256ull << 20;
};

struct Result {
  bool ok = false;
  // Why the archive was refused (empty when ok).
  std::string error;
};

// Whether a relative name ("a/b.png") stays inside the folder it is put under, by the rules above.
bool isSafeRelativeName(std::string_view name);

// Unpacks the archive at `archivePath` into `folder`, which must not exist yet (its parent must).
Result unpack(const std::string& archivePath, const std::string& folder, const Limits& limits);

}  // namespace kelmora::platform::zip
