#pragma once
// The game's configuration as the loader reads it from the checkout's bundle, in a fresh world.

#include "game/core/config/GameConfig.h"
#include "kelmora/foundation/config/Config.h"
#include "platform/core/Singleton.h"
#include "support/TestFolders.h"

namespace korvane::test {

inline kelmora::Value loadFresh() {
  kelmora::Services::get().resetAll();
  loadGameConfiguration(kelmora::test::sourceBundle());
  return kelmora::config();
}

}  // namespace korvane::test
