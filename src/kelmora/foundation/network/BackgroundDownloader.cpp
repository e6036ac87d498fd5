#include "kelmora/foundation/network/BackgroundDownloader.h"

namespace kelmora {

void BackgroundDownloader::addPath(std::string path) {
  if (path.empty()) return;
  if (path.back() != '/') path += '/';
  _paths.push_back(std::move(path));
}

}  // namespace kelmora
