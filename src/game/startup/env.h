#pragma once
// The game-server address (`_SERVER_URL`): a secure WebSocket address on port 8001. Its host is a
// deployment setting ("server_url", see platform/os/Settings.h); the desktop build defaults to
// the development server on loopback.

#include <string>

namespace korvane {

// Sets the global `_SERVER_URL` from the setting; the first thing the main entry does.
void loadEnv();
std::string serverUrl();

}  // namespace korvane
