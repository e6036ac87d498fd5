#include "platform/os/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;

namespace kelmora::platform::files {

namespace {

bool writeAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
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

}  // namespace

void syncFolder(const std::string& path) {
  fs::path parent = fs::path(path).parent_path();
  if (parent.empty()) parent = ".";
  int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::optional<std::string> readText(const std::string& path) {
  std::string out;
  if (!readTextInto(path, out)) return std::nullopt;
  return out;
}

bool readTextInto(const std::string& path, std::string& out) {
  if (path.empty()) return false;
  // Not blocking: a FIFO by that name is refused below rather than waited on.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  // Straight into a text of the file's size (a save document is megabytes): one read, no copies.
  // A file that grows meanwhile is read to its end all the same. The room it already has is
  // taken whole: only bytes beyond it are cleared.
  const std::size_t want = static_cast<std::size_t>(st.st_size) + 1;
  out.resize(out.capacity() > want ? out.capacity() : want);
  std::size_t got = 0;
  for (;;) {
    if (got == out.size()) out.resize(out.size() * 2);
    ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  out.resize(got);
  return true;
}

bool holdsBytes(const std::string& path, std::string_view bytes) {
  if (path.empty()) return false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) == bytes.size();
  if (same) {
    constexpr std::size_t kPiece = 1 << 16;
    const auto piece = std::make_unique_for_overwrite<char[]>(kPiece);
    std::size_t at = 0;
    // One byte past the expected end: a file grown since the size was taken is not the same.
    while (same) {
      const std::size_t want = std::min(kPiece, bytes.size() - at + 1);
      ssize_t n = ::read(fd, piece.get(), want);
      if (n < 0) {
        if (errno == EINTR) continue;
        same = false;
        break;
      }
      if (n == 0) break;
      const auto got = static_cast<std::size_t>(n);
      same = got <= bytes.size() - at && std::memcmp(piece.get(), bytes.data() + at, got) == 0;
      at += got;
    }
    same = same && at == bytes.size();
  }
  ::close(fd);
  return same;
}

bool writeAtomic(const std::string& path, std::string_view bytes, unsigned mode) {
  if (path.empty()) return false;
  std::error_code ec;
  fs::path parent = fs::path(path).parent_path();
  if (!parent.empty() && !fs::is_directory(parent, ec)) fs::create_directories(parent, ec);
  // A temporary of its own for every write: two writers of one file (a background save and the
  // game thread, or two programs) must not write into each other's temporary.
  std::string templ = path + ".tmp.XXXXXX";
  int fd = ::mkostemp(templ.data(), O_CLOEXEC);
  if (fd < 0) return false;
  const std::string temp = templ;
  // The temporary is made readable by its owner alone and widened only when asked, so a secret
  // is never readable by others, not even for a moment.
  bool ok = ::fchmod(fd, static_cast<mode_t>(mode & 07777)) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  syncFolder(path);
  return true;
}

bool fileExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

std::optional<FileStamp> fileStamp(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  auto ns = [](const timespec& t) {
    return static_cast<unsigned long long>(t.tv_sec) * 1000000000ull + static_cast<unsigned long long>(t.tv_nsec);
  };
  // The later of the content and status changes: either moves when the file is rewritten.
  return FileStamp{static_cast<unsigned long long>(st.st_size), std::max(ns(st.st_mtim), ns(st.st_ctim)),
                   static_cast<unsigned long long>(st.st_ino)};
}

bool dirExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

bool restrictToOwner(const std::string& path) {
  if (!fileExists(path)) return false;
  return ::chmod(path.c_str(), static_cast<mode_t>(kOwnerOnlyMode)) == 0;
}

std::optional<unsigned> fileMode(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<unsigned>(st.st_mode & 07777);
}

bool removeFile(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  return fs::remove(path, ec);
}

bool makeDirectories(const std::string& path) {
  std::error_code ec;
  if (dirExists(path)) return true;
  fs::create_directories(path, ec);
  return dirExists(path);
}

bool removeTree(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  fs::remove_all(path, ec);
  return !fs::exists(fs::symlink_status(path, ec));
}

bool movePath(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty()) return false;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(to, ec))) return false;
  fs::rename(from, to, ec);
  return !ec;
}

bool isSymlink(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_symlink(fs::symlink_status(path, ec));
}

std::vector<DirEntry> listDirectory(const std::string& path) {
  std::vector<DirEntry> out;
  std::error_code ec;
  fs::directory_iterator it(path, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    bool dir = it->is_directory(e2) && !it->is_symlink(e2);
    out.push_back(DirEntry{it->path().filename().string(), dir});
  }
  return out;
}

std::string absolutePath(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  if (ec) return path;
  return p.lexically_normal().string();
}

std::string currentDirectory() {
  std::error_code ec;
  fs::path p = fs::current_path(ec);
  return ec ? std::string(".") : p.string();
}

bool isWindows() {
#ifdef _WIN32
  return true;
#else
  return false;
#endif
}

char separator() { return isWindows() ? '\\' : '/'; }

}  // namespace kelmora::platform::files
