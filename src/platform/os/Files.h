#pragma once
// The file system, for the framework's file service and the bundle lookup.
//
// Every call is total: a missing file, a missing folder or a refused operation gives false,
// nothing or an empty list, never an exception.
//
// writeAtomic replaces a file whole and durably: the bytes go to a temporary file beside it
// ("<path>.tmp"), which is flushed to the disk (fsync) and then renamed over the path, and the
// folder itself is flushed, so after a crash or a kill the path holds either its old or its new
// contents, never a mix.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelmora::platform::files {

// The whole contents of a regular file, or nothing when it cannot be read.
std::optional<std::string> readText(const std::string& path);
// The same into `out`, whose bytes are reused (a document of megabytes read at every load); false,
// with `out` unspecified, when it cannot be read.
bool readTextInto(const std::string& path, std::string& out);
// True when the regular file holds exactly these bytes. It is compared piece by piece through a
// small buffer, never read whole: a save asks this of a document of megabytes.
bool holdsBytes(const std::string& path, std::string_view bytes);
// Replaces (or creates) the file with these permission bits (the owner may read and write, all
// others read, by default); missing parent folders are created. False on failure.
inline constexpr unsigned kPublicMode = 0644;
// For files that hold secrets: only the owner may read or write them.
inline constexpr unsigned kOwnerOnlyMode = 0600;
bool writeAtomic(const std::string& path, std::string_view bytes, unsigned mode = kPublicMode);
// Narrows an existing file to kOwnerOnlyMode; false when there is no such file or it cannot be.
bool restrictToOwner(const std::string& path);
// The permission bits of a regular file, or nothing when there is none.
std::optional<unsigned> fileMode(const std::string& path);
// True when a regular file (symbolic links followed) exists at the path.
bool fileExists(const std::string& path);
// True when a folder exists at the path.
bool dirExists(const std::string& path);

// What tells one version of a file from another without reading it: its size, its last change
// (nanoseconds) and its file id, so a file replaced by a rename or rewritten shows as changed.
struct FileStamp {
  unsigned long long size = 0, changedNs = 0, id = 0;
  bool operator==(const FileStamp&) const = default;
};
// The stamp of a regular file (symbolic links followed), or nothing when there is none.
std::optional<FileStamp> fileStamp(const std::string& path);
// Deletes a file; true when it existed and is gone.
bool removeFile(const std::string& path);
bool makeDirectories(const std::string& path);
// Deletes a file, a symbolic link (never what it points to) or a folder with all it holds; true
// when nothing is left at the path.
bool removeTree(const std::string& path);
// Renames a file or folder (within one file system); false when the target exists or on failure.
bool movePath(const std::string& from, const std::string& to);
// True when the path itself is a symbolic link (not followed).
bool isSymlink(const std::string& path);
// Flushes the folder that holds the path, so a rename inside it survives a power loss.
void syncFolder(const std::string& path);

struct DirEntry {
  std::string name;
  bool isDirectory;
};
// The entries of a folder (without "." and ".."), in the order the system lists them. Folders
// reached through symbolic links count as files, so a listing never loops.
std::vector<DirEntry> listDirectory(const std::string& path);

// The absolute, normalised form of a path (relative paths against the working directory).
std::string absolutePath(const std::string& path);
std::string currentDirectory();

// Whether the program runs on Windows, and its folder separator there ("\") or elsewhere ("/").
bool isWindows();
char separator();

}  // namespace kelmora::platform::files
