#pragma once
// The resource-pack downloader: fetches packs over https one at a time, in request order, and
// hands the folders they fill to the bundle lookup, which searches them after the bundle folder.
//
// A pack's target names it inside the resources folder: a name ending in ".zip" is an archive,
// unpacked into the folder of its name without ".zip"; any other is a plain file, moved into
// place. A target "<base>_v<N>.<ext>" is version N of the pack <base>: looking for it first
// deletes versions 1 to N-1 (folders for archives, files of the same extension otherwise).
//
// What comes from outside is held to a few rules, so a pack can never reach beyond the resources
// folder nor fill the disk: the source must be https (redirections too); the target, every
// purged version and every archive entry stay inside the resources folder (no "..", no absolute
// names, no links); the download, each unpacked entry, the unpacked total and the number of
// entries are capped by the configuration (game.background_downloader); a download given an
// expected SHA-256 must match it. A pack that breaks a rule fails whole and leaves nothing.
//
// The transfer runs off the game thread; the answer is taken, and every callback called, on the
// game thread. Nothing in the game queues a download yet.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Singleton.h"
#include "platform/core/Value.h"

namespace kelmora {

namespace platform::http {
class AsyncGet;
struct Response;
}  // namespace platform::http

class BackgroundDownloader : public Object, public Singleton<BackgroundDownloader> {
  KEL_CLASS(BackgroundDownloader, "kelmora.network.BackgroundDownloader", Object)
 public:
  // The cache's folder where downloads land before they are unpacked or moved.
  static constexpr const char* CACHE_PATH = "bgdownloader/";
  static constexpr const char* ARCHIVE_TAIL = ".zip";
  static constexpr const char* USER_AGENT = "Kelmora Background Downloader";

  // (true, files) when the pack is present: an archive's files relative to its folder, each
  // beginning with "/"; a plain file's full path. (false, nil) when its download failed.
  using Callback = std::function<void(bool present, const Value& files)>;

  struct Limits {
    std::uint64_t maxDownloadBytes = 64ull << 20;
    std::uint64_t maxUnpackedBytes = 256ull << 20;
    std::uint64_t maxEntryBytes = 64ull << 20;
    std::uint64_t maxEntries = 4096;
  };
  // The configuration's caps, each falling back to the default above.
  static Limits limits();

  // Full folder paths ending in "/", in the order they were added.
  const std::vector<std::string>& getPaths() const { return _paths; }
  // Records a folder to search (once).
  void addPath(std::string path);

  // Whether the pack is present; purges its older versions and adds its folder to the paths.
  bool hasTarget(const std::string& target);
  // A record {url, target, sha256 (optional)}: the same as addItem.
  bool addDownloadPack(const Value& pack, Callback callback = {});
  // False when the pack is present (the callback is called at once with its files) or the
  // request is refused (the callback is called at once with false); true when the download is
  // queued, or was queued already with the same source and target.
  bool addItem(const std::string& source, const std::string& target, Callback callback = {},
               const std::string& sha256 = "");

  // Downloads queued, the first in progress.
  std::size_t queued() const { return _queue.size(); }

  // Test seams: the certificates (PEM) to trust instead of the system's; blocking until the
  // transfer in progress has its answer (which the next frame takes).
  void setTrustedCertificates(std::string caFile) { _caFile = std::move(caFile); }
  void waitForTransfer() const;

 private:
  struct Download {
    std::string source;
    std::string target;
    std::string sha256;
    Callback callback;
  };

  static std::string resourcesFolder();
  void purgeOlderVersions(const std::string& target);
  // The files of a present pack, or nil when it is not there.
  Value presentFiles(const std::string& target);
  void addGenericPath();
  void startNext();
  void transferEnded(const platform::http::Response& response);
  // Places the downloaded body; the files on success, nil on failure (logged).
  Value place(const Download& download, const std::string& body);
  void fail(const std::string& why);
  void succeed(const Value& files);

  std::deque<Download> _queue;
  std::vector<std::string> _paths;
  bool _genericPathAdded = false;
  std::shared_ptr<platform::http::AsyncGet> _transfer;
  std::string _caFile;
};

}  // namespace kelmora
