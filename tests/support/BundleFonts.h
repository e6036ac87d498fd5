#pragma once
// The game's own fonts for headless drawing: skeleton text slots made after this draw their
// texts in screenshots (a fixture without them builds its text boxes fontless, and they draw
// nothing).

#include "kelmora/foundation/config/Config.h"
#include "platform/core/Json.h"
#include "support/TestFolders.h"

namespace kelmora::test {

inline void useBundleFonts() {
  config().set("fonts", json::decode(sourceText("bundle/config/settings/startup.json"))["fonts"]);
}

inline void dropBundleFonts() { config().set("fonts", Value()); }

}  // namespace kelmora::test
