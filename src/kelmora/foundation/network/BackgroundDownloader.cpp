/*
 * Keeps a queue of pack downloads and works through it from the front: addItem checks a request
 * and queues it, startNext opens the transfer, and a task waits for it and passes the answer to
 * transferEnded, which has the body placed and the callback told before the next start. The entry
 * being fetched stays at the front until succeed or fail takes it out, and _transfer is set for as
 * long as its answer is pending. Targets go through isSafeTarget before older versions are purged,
 * and again before a body is placed.
 */
#include "kelmora/foundation/network/BackgroundDownloader.h"

#include <algorithm>
#include <cctype>
#include <regex>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/tools/FileHandler.h"
#include "platform/core/Engine.h"
#include "platform/core/Task.h"
#include "platform/os/Crypto.h"
#include "platform/os/Files.h"
#include "platform/os/Http.h"
#include "platform/os/Zip.h"

namespace kelmora {

namespace files = platform::files;

namespace {

LoggerHandle log("kelmora.network.BackgroundDownloader");

// The length is compared first because the subtraction is unsigned and would wrap round for a text
// shorter than its tail. An empty tail matches every text, which purgeOlderVersions relies on for
// archives.
bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool isArchive(const std::string& target) { return endsWith(target, BackgroundDownloader::ARCHIVE_TAIL); }

// The archive's folder name, with its trailing "/".
std::string archiveFolder(const std::string& target) {
  return target.substr(0, target.size() - std::string(BackgroundDownloader::ARCHIVE_TAIL).size()) + "/";
}

bool isHttps(const std::string& source) {
  if (source.size() <= 8) return false;
  std::string scheme = source.substr(0, 8);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  return scheme == "https://";
}

bool isSha256(const std::string& text) {
  // The parameter is an unsigned char because isdigit is undefined for negative values, which a
  // plain char can hold.
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](unsigned char c) {
           return std::isdigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// A target is a relative name that stays in the resources folder, and no folder on its way there
// is a link (which could lead anywhere). An archive's folder must be a name of its own too.
bool isSafeTarget(const std::string& root, const std::string& target) {
  if (!platform::zip::isSafeRelativeName(target)) return false;
  if (isArchive(target) && target.size() == std::string(BackgroundDownloader::ARCHIVE_TAIL).size()) return false;
  std::string name = isArchive(target) ? archiveFolder(target) : target;
  if (name.back() == '/') name.pop_back();
  // Each folder on the way is tested, then the whole name once find returns npos:
  // "maps/city_v3.zip" is reduced to "maps/city_v3", so "maps" is tested first and "maps/city_v3"
  // last.
  for (std::size_t at = name.find('/'); ; at = name.find('/', at + 1)) {
    if (files::isSymlink(root + name.substr(0, at))) return false;
    if (at == std::string::npos) break;
  }
  return true;
}

// A setting that is not a number, or is zero or negative, gives the fallback, so a configuration
// cannot lift a cap by setting it to 0.
std::uint64_t cap(const Value& settings, const char* key, std::uint64_t fallback) {
  double value = settings[key].asNumber(-1);
  return value > 0 ? static_cast<std::uint64_t>(value) : fallback;
}

// A version number as written in a name (no sign, no leading zero): its value, or 0.
std::uint64_t versionOf(const std::string& digits) {
  // At most 18 digits are taken: the largest such number, 999999999999999999, fits in 64 bits, so
  // stoull cannot overflow. "07" and "0" give 0, which the caller reads as not a version.
  if (digits.empty() || digits.size() > 18 || digits[0] == '0') return 0;
  if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); })) return 0;
  return std::stoull(digits);
}

}  // namespace

BackgroundDownloader::Limits BackgroundDownloader::limits() {
  const Value settings = config()["game"]["background_downloader"];
  Limits defaults;
  return Limits{cap(settings, "max_download_bytes", defaults.maxDownloadBytes),
                cap(settings, "max_unpacked_bytes", defaults.maxUnpackedBytes),
                cap(settings, "max_entry_bytes", defaults.maxEntryBytes),
                cap(settings, "max_entries", defaults.maxEntries)};
}

std::string BackgroundDownloader::resourcesFolder() {
  std::string root = Config::getResourcesPath();
  if (!root.empty() && root.back() != '/') root += '/';
  return root;
}

void BackgroundDownloader::addPath(std::string path) {
  if (path.empty()) return;
  if (path.back() != '/') path += '/';
  if (std::find(_paths.begin(), _paths.end(), path) == _paths.end()) _paths.push_back(std::move(path));
}

void BackgroundDownloader::addGenericPath() {
  if (_genericPathAdded) return;
  _genericPathAdded = true;
  addPath(resourcesFolder());
}

// Versions 1 to N-1 of "<base>_v<N>.<ext>": found by listing the base's folder, so a huge N
// costs no more than a small one.
void BackgroundDownloader::purgeOlderVersions(const std::string& target) {
  // For "maps/city_v3.zip" the groups are "maps/city", "3" and "zip". In a name with several
  // "_v<N>" parts only the last one can be the version.
  static const std::regex versioned(R"(^(.*)_v([0-9]+)\.([A-Za-z0-9]+)$)");
  std::smatch match;
  if (!std::regex_match(target, match, versioned)) return;
  const std::string base = match[1];
  const std::string digits = match[2];
  // Archives leave folders behind, so their older versions carry no extension: "city_v2" is
  // deleted for "city_v3.zip". A plain "city_v3.dat" matches "city_v2.dat" and leaves
  // "city_v2.zip" alone.
  const std::string extension = isArchive(target) ? "" : "." + match[3].str();
  const std::size_t slash = base.rfind('/');
  const std::string folder = resourcesFolder() + (slash == std::string::npos ? "" : base.substr(0, slash + 1));
  const std::string stem = (slash == std::string::npos ? base : base.substr(slash + 1)) + "_v";
  // With more than 18 digits versionOf cannot give a value, so no comparison is made and each
  // version it can read in the folder counts as older.
  const bool huge = digits.size() > 18;
  const std::uint64_t current = huge ? 0 : versionOf(digits);
  if (!huge && current < 2) return;
  for (const auto& entry : files::listDirectory(folder)) {
    const std::string& name = entry.name;
    // The name must leave at least one character between stem and extension; this also keeps the
    // length in the substr below from wrapping round.
    if (name.size() <= stem.size() + extension.size() || name.compare(0, stem.size(), stem) != 0) continue;
    if (!endsWith(name, extension)) continue;
    const std::uint64_t version = versionOf(name.substr(stem.size(), name.size() - stem.size() - extension.size()));
    if (version == 0 || (!huge && version >= current)) continue;
    const std::string path = folder + name;
    log->info("Deleting an older version of a pack", path);
    // A link goes to removeFile even when it leads to a folder, so removeTree runs on real folders
    // and not on what a link points to.
    if (files::isSymlink(path) || !files::dirExists(path)) {
      files::removeFile(path);
    } else {
      files::removeTree(path);
    }
  }
}

Value BackgroundDownloader::presentFiles(const std::string& target) {
  const std::string root = resourcesFolder();
  if (isArchive(target)) {
    const std::string folder = root + archiveFolder(target);
    // The link test drops the trailing "/", because a path ending in "/" names what the link leads
    // to and not the link itself.
    if (files::isSymlink(folder.substr(0, folder.size() - 1)) || !files::dirExists(folder)) return {};
    addPath(folder);
    return FileHandler::instance().getFiles(folder);
  }
  const std::string path = root + target;
  if (files::isSymlink(path) || !files::fileExists(path)) return {};
  addGenericPath();
  return Value::list({path});
}

bool BackgroundDownloader::hasTarget(const std::string& target) {
  if (!isSafeTarget(resourcesFolder(), target)) {
    log->warn("Refused a pack target outside the resources folder", target);
    return false;
  }
  purgeOlderVersions(target);
  return !presentFiles(target).isNil();
}

bool BackgroundDownloader::addDownloadPack(const Value& pack, Callback callback) {
  return addItem(pack["url"].asString(""), pack["target"].asString(""), std::move(callback), pack["sha256"].asString(""));
}

bool BackgroundDownloader::addItem(const std::string& source, const std::string& target, Callback callback,
                                   const std::string& sha256) {
  auto refuse = [&](const char* why) {
    log->warn(why, source, target);
    if (callback) callback(false, {});
    return false;
  };
  // The checks come before anything changes on disk: a refused request deletes no older version
  // and leaves the queue as it was.
  if (!isHttps(source)) return refuse("Refused a download that is not https");
  if (!sha256.empty() && !isSha256(sha256)) return refuse("Refused a download with a malformed SHA-256");
  if (!isSafeTarget(resourcesFolder(), target)) return refuse("Refused a pack target outside the resources folder");
  purgeOlderVersions(target);
  if (Value present = presentFiles(target); !present.isNil()) {
    if (callback) callback(true, present);
    return false;
  }
  // The download in progress is still in the queue, so asking for it again is found here too.
  for (const auto& queued : _queue) {
    if (queued.source == source && queued.target == target) return true;
  }
  _queue.push_back(Download{source, target, lower(sha256), std::move(callback)});
  if (_queue.size() == 1) startNext();
  return true;
}

void BackgroundDownloader::startNext() {
  if (_transfer || _queue.empty()) return;
  platform::http::Request request;
  request.url = _queue.front().source;
  request.userAgent = USER_AGENT;
  request.httpsOnly = true;
  request.maxBytes = static_cast<std::size_t>(limits().maxDownloadBytes);
  request.caFile = _caFile;
  // Packs are large: the time-out bounds a stalled transfer, not a slow one.
  request.timeoutSeconds = 600;
  log->info("Downloading a pack", request.url);
  auto job = platform::http::AsyncGet::start(std::move(request));
  _transfer = job;
  // The task holds the downloader weakly, so a waiting transfer does not keep it alive, and holds
  // the job itself strongly so that its result can be read at the end.
  std::weak_ptr<BackgroundDownloader> self = std::static_pointer_cast<BackgroundDownloader>(shared_from_this());
  Engine::startTask(
      [self, job] {
        Scheduler::waitUntil([&] { return job->done(); });
        auto s = self.lock();
        if (!s || s->_transfer != job) return;
        // Cleared before the answer is handled: startNext, called at the end of transferEnded or
        // by a callback that queues a pack, returns at once while _transfer is set.
        s->_transfer.reset();
        s->transferEnded(job->result());
      },
      "background download");
}

void BackgroundDownloader::waitForTransfer() const {
  if (auto job = _transfer) job->wait();
}

void BackgroundDownloader::transferEnded(const platform::http::Response& response) {
  if (_queue.empty()) return;
  const Download& download = _queue.front();
  // The order matters: the status and body mean something only after a completed transfer, and the
  // digest is checked before place writes anything. A 404 is refused by its status, a 200 with an
  // empty body by its length.
  if (!response.transferred) {
    fail("Download failed: " + response.error);
  } else if (response.status >= 400 || response.body.empty()) {
    fail("Download refused with status " + std::to_string(response.status));
  } else if (!download.sha256.empty() && platform::sha256Hex(response.body) != download.sha256) {
    fail("Download does not match its SHA-256");
  } else if (Value placed = place(download, response.body); placed.isNil()) {
    fail("Download could not be placed");
  } else {
    succeed(placed);
  }
  startNext();
}

Value BackgroundDownloader::place(const Download& download, const std::string& body) {
  const std::string root = resourcesFolder();
  // The folders may have changed while the download ran.
  if (!isSafeTarget(root, download.target)) return {};
  auto& fileHandler = FileHandler::instance();
  const std::string cacheName = std::string(CACHE_PATH) + download.target;
  // An archive is unpacked from this cached file and a plain file is moved from it. Each way out
  // after this point removes the cached copy first.
  if (!fileHandler.writeFile(cacheName, body, FileHandler::PATH_TYPE::Cache, FileHandler::ARGS::NoChecksum)) return {};
  const std::string cached = fileHandler.getFullPath(cacheName, FileHandler::PATH_TYPE::Cache).value_or("");
  if (!files::makeDirectories(root)) {
    files::removeFile(cached);
    return {};
  }
  if (isArchive(download.target)) {
    const std::string folder = root + archiveFolder(download.target);
    const Limits caps = limits();
    platform::zip::Limits zipLimits{static_cast<std::size_t>(caps.maxEntries), caps.maxEntryBytes, caps.maxUnpackedBytes};
    auto unpacked = platform::zip::unpack(cached, folder, zipLimits);
    files::removeFile(cached);
    if (!unpacked.ok) {
      log->warn("Refused a pack archive:", unpacked.error, download.target);
      return {};
    }
    addPath(folder);
    return fileHandler.getFiles(folder);
  }
  const std::string path = root + download.target;
  const std::size_t slash = path.rfind('/');
  files::makeDirectories(path.substr(0, slash));
  if (files::fileExists(path)) files::removeFile(path);
  // A cache on another file system cannot be renamed from: the body is written in place then.
  bool moved = files::movePath(cached, path) || files::writeAtomic(path, body);
  files::removeFile(cached);
  if (!moved) return {};
  addGenericPath();
  return Value::list({path});
}

void BackgroundDownloader::fail(const std::string& why) {
  // The entry leaves the queue before its callback runs, so the callback may call addItem, even
  // for the same pack, without meeting its own old entry. If the queue was empty, the new transfer
  // starts right there, and the startNext at the end of transferEnded finds _transfer set and does
  // nothing.
  Download download = std::move(_queue.front());
  _queue.pop_front();
  log->warn(why, download.source, download.target);
  if (download.callback) download.callback(false, {});
}

void BackgroundDownloader::succeed(const Value& files) {
  Download download = std::move(_queue.front());
  _queue.pop_front();
  log->info("Pack ready", download.target);
  if (download.callback) download.callback(true, files);
}

}  // namespace kelmora
