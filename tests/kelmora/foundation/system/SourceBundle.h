#pragma once
// Points config.game.bundle_path at the checkout's bundle folder, for tests that read real
// bundle files (fonts, atlases).

#include <cstdlib>
#include <string>

#include "kelmora/foundation/config/Config.h"

namespace kelmora::test {

inline void useSourceBundle() {
  const char* src = std::getenv("KEL_SOURCE_DIR");
  Value game = config()["game"];
  if (!game.isTable()) {
    game = Value::table();
    config().set("game", game);
  }
  game.set("bundle_path", std::string(src ? src : ".") + "/bundle");
}

}  // namespace kelmora::test
