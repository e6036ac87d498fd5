#include "kelmora/social/SocialController.h"

#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/startup/Globals.h"
#include "kelmora/foundation/startup/PlatformBridges.h"

namespace kelmora {

namespace {
LoggerHandle& log() {
  static LoggerHandle l("kelmora.social.SocialController");
  return l;
}

const char* bridgeOf(const std::string& network) {
  if (network == SocialController::NETWORKS::Facebook) return PlatformBridges::FACEBOOK;
  if (network == SocialController::NETWORKS::GameCenter) return PlatformBridges::GAME_CENTER;
  if (network == SocialController::NETWORKS::GooglePlay) return PlatformBridges::GOOGLE_PLAY;
  if (network == SocialController::NETWORKS::Kongregate) return PlatformBridges::KONGREGATE;
  return nullptr;
}
}  // namespace

bool SocialController::login(const std::string& network, bool force) {
  if (isLoggedIn(network)) return false;
  const char* bridge = bridgeOf(network);
  if (!bridge || !Globals::get(bridge).truthy()) {
    log()->debug("no bridge for network", network);
    return false;
  }
  PlatformBridges::call(bridge, "login", {Value(force)});
  return true;
}

void SocialController::logout(const std::string& network) {
  if (_loggedIn.erase(network) == 0) return;
  const char* bridge = bridgeOf(network);
  if (bridge && Globals::get(bridge).truthy()) PlatformBridges::call(bridge, "logout", {});
}

}  // namespace kelmora
