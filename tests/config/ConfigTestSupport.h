#pragma once
// The game's configuration as the loader reads it from the checkout's bundle, in a fresh world.

#include "config/GameConfig.h"
#include "kelmora/config/Config.h"
#include "platform/core/Singleton.h"
#include "support/TestFolders.h"

namespace korvane::test {

inline kelmora::Value loadFresh() {
  kelmora::Services::get().resetAll();
  loadGameConfiguration(kelmora::test::sourceBundle());
  return kelmora::config();
}

}  // namespace korvane::test
