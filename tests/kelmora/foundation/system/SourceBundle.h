#pragma once
// Points config.game.bundle_path at a bundle folder: the checkout's own bundle folder, for tests
// that read real bundle files (fonts, atlases), or any other.

#include <string>

#include "kelmora/foundation/config/Config.h"
#include "support/TestFolders.h"

namespace kelmora::test {

inline void useBundlePath(const std::string& path) {
  Value game = config()["game"];
  if (!game.isTable()) {
    game = Value::table();
    config().set("game", game);
  }
  game.set("bundle_path", path);
}

inline void useSourceBundle() { useBundlePath(sourceBundle()); }

}  // namespace kelmora::test
