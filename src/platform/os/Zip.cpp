/*
 * Unpacks a zip archive into a new folder, all or nothing. unpack opens the archive, lets
 * unpackInto fill a staging folder beside the target, and renames that folder into place last.
 * unpackInto takes the entries in index order, checks each one's name and kind before creating
 * anything for it, and counts bytes as they are decompressed. Failures travel back as a Result
 * with a reason, and unpack then removes the staging folder.
 */
#include "platform/os/Zip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <set>

namespace fs = std::filesystem;

namespace kelmora::platform::zip {

bool isSafeRelativeName(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  std::size_t start = 0;
  // The bound is <=, so a trailing slash yields a last empty part and is refused: "a/" gives "a",
  // then "". unpackInto therefore strips the slash from folder entries first.
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (unsigned char c : part) {
      if (c < 0x20 || c == 0x7f || c == '\\' || c == ':') return false;
    }
    start = end + 1;
  }
  return true;
}

namespace {

struct ArchiveCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct FileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// write may take fewer bytes than offered, so the loop moves on by what was taken and retries a
// call that a signal interrupted.
bool writeAll(int fd, const char* p, std::size_t left) {
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

Result refuse(std::string why) { return Result{false, std::move(why)}; }

// The work of unpack, into a staging folder that the caller removes on failure.
Result unpackInto(zip_t* archive, const std::string& staging, const Limits& limits) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0) return refuse("unreadable archive");
  if (static_cast<std::uint64_t>(count) > limits.maxEntries) return refuse("too many entries");
  std::uint64_t total = 0;
  std::set<std::string> seen;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !st.name) {
      return refuse("unreadable entry");
    }
    std::string name = st.name;
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, static_cast<zip_uint64_t>(i), 0, &opsys, &attributes) != 0) {
      return refuse("unreadable entry: " + name);
    }
    const bool folder = !name.empty() && name.back() == '/';
    if (opsys == ZIP_OPSYS_UNIX) {
      // Unix archivers keep the file mode in the upper 16 bits: 0x81A40000 gives mode 0100644, a
      // regular file.
      const unsigned mode = attributes >> 16;
      const unsigned kind = mode & S_IFMT;
      // Archivers that store no mode leave the kind 0.
      if (kind != 0 && kind != S_IFREG && kind != S_IFDIR) return refuse("not a file or folder: " + name);
      // Below, only the trailing slash decides between folder and file, so an entry whose mode
      // disagrees would be written as a file.
      if (kind == S_IFDIR && !folder) return refuse("folder without a folder name: " + name);
    }
    if (folder) name.pop_back();
    if (!isSafeRelativeName(name)) return refuse("unsafe name: " + std::string(st.name));
    // The slash is gone by now, so a folder "a/" and a file "a" collide here.
    if (!seen.insert(name).second) return refuse("duplicate entry: " + name);
    const fs::path target = fs::path(staging) / name;
    std::error_code ec;
    if (folder) {
      fs::create_directories(target, ec);
      if (ec || fs::is_symlink(fs::symlink_status(target)) || !fs::is_directory(target)) return refuse("cannot create " + name);
      continue;
    }
    // An early exit on the declared size; the read loop still counts the real bytes.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > limits.maxEntryBytes) return refuse("entry too large: " + name);
    fs::create_directories(target.parent_path(), ec);
    if (ec) return refuse("cannot create the folder of " + name);
    std::unique_ptr<zip_file_t, FileCloser> in(zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0));
    if (!in) return refuse("cannot read " + name);
    // O_EXCL makes the open fail when the file exists already, so nothing is overwritten.
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return refuse("cannot write " + name);
    std::uint64_t entryBytes = 0;
    char buffer[64 * 1024];
    // Errors in the loop are kept here and leave by break, so the descriptor is closed before
    // returning.
    Result failure{true, {}};
    for (;;) {
      zip_int64_t n = zip_fread(in.get(), buffer, sizeof buffer);
      if (n < 0) {
        failure = refuse("damaged entry: " + name);
        break;
      }
      if (n == 0) break;
      // Counted before writing, so a chunk that passes a cap never reaches the disk. total runs on
      // across entries.
      entryBytes += static_cast<std::uint64_t>(n);
      total += static_cast<std::uint64_t>(n);
      if (entryBytes > limits.maxEntryBytes) {
        failure = refuse("entry too large: " + name);
        break;
      }
      if (total > limits.maxTotalBytes) {
        failure = refuse("archive too large when unpacked");
        break;
      }
      if (!writeAll(fd, buffer, static_cast<std::size_t>(n))) {
        failure = refuse("cannot write " + name);
        break;
      }
    }
    ::close(fd);
    if (!failure.ok) return failure;
  }
  return Result{true, {}};
}

}  // namespace

Result unpack(const std::string& archivePath, const std::string& folder, const Limits& limits) {
  // Trailing slashes must go before the suffix is added: "data/" then stages in "data.unpacking",
  // beside the target and not inside it.
  std::string target = folder;
  while (target.size() > 1 && target.back() == '/') target.pop_back();
  std::error_code ec;
  // symlink_status does not follow links, so even a dangling link counts as existing.
  if (target.empty() || fs::exists(fs::symlink_status(target, ec))) return refuse("the folder exists already");
  int error = 0;
  std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open(archivePath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!archive) return refuse("not a zip archive");
  const std::string staging = target + ".unpacking";
  // Clears what an interrupted run left, because create_directory returns false for a folder that
  // is already there.
  fs::remove_all(staging, ec);
  if (!fs::create_directory(staging, ec) || ec) return refuse("cannot create the staging folder");
  Result result = unpackInto(archive.get(), staging, limits);
  if (result.ok) {
    fs::rename(staging, target, ec);
    if (ec) result = refuse("cannot move the unpacked folder into place");
  }
  if (!result.ok) fs::remove_all(staging, ec);
  return result;
}

}  // namespace kelmora::platform::zip
