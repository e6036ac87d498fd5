/*
 * Publishes the game-server address, read from a platform setting with a loopback default, as a
 * global.
 */
#include "game/startup/env.h"

#include "kelmora/foundation/startup/Globals.h"
#include "platform/os/Settings.h"

namespace korvane {

std::string serverUrl() { return kelmora::platform::setting("server_url", "wss://localhost:8001"); }

void loadEnv() { kelmora::Globals::set("_SERVER_URL", serverUrl()); }

}  // namespace korvane
