/*
 * Builds the bridge around the account from the settings and hands shared ownership of it to the
 * bridge registry.
 */
#include "kelmora/foundation/system/DesktopFacebookBridge.h"

namespace kelmora {

bool DesktopFacebookBridge::offerWhereConfigured() {
  auto account = platform::DesktopFacebook::accountFromSettings();
  if (!account) return false;
  PlatformBridges::offer(PLATFORM_NAME, std::make_shared<DesktopFacebookBridge>(platform::DesktopFacebook(std::move(*account))));
  return true;
}

}  // namespace kelmora
