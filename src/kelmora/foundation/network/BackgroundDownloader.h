#pragma once
// The resource-pack downloader: the folders that finished downloads have filled, which the
// bundle lookup searches after the bundle folder. Nothing in the game starts a download yet, so
// the queue and the list of folders start (and stay) empty.

#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Singleton.h"

namespace kelmora {

class BackgroundDownloader : public Object, public Singleton<BackgroundDownloader> {
  KEL_CLASS(BackgroundDownloader, "kelmora.network.BackgroundDownloader", Object)
 public:
  // Full folder paths ending in "/", in the order their downloads finished.
  const std::vector<std::string>& getPaths() const { return _paths; }
  // Records a folder a finished download has filled (searched from the next lookup on).
  void addPath(std::string path);

 private:
  std::vector<std::string> _paths;
};

}  // namespace kelmora
