#pragma once
// Deployment settings shared by the game and the server: an environment variable
// KORVANE_<NAME> wins, then the line "<name> = <value>" of the settings file named by
// KORVANE_SETTINGS_FILE, then the built-in default. Secrets live here, never in code paths that
// log them.

#include <string>
#include <string_view>

namespace kelmora::platform {

std::string setting(std::string_view name, std::string_view fallback);

// The salt appended to a document's text before its checksum is taken; the game server computes
// the checksum of the configuration it sends with the same setting ("document_salt").
std::string documentSalt();

// The promotion code that fills the redeem field where there is no on-screen keyboard (the
// desktop build); empty unless the deployment sets "preset_redeem_code".
std::string presetRedeemCode();

}  // namespace kelmora::platform
