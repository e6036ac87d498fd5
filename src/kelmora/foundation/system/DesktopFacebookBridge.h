#pragma once
// The desktop's Facebook bridge: the platform's development sign-in (platform/os/DesktopFacebook.h)
// offered as "FacebookBridge" where the program's settings name an account. Without one nothing is
// offered, so the bridge stays absent and every call on it a logged no-op.

#include <memory>
#include <string>

#include "kelmora/foundation/startup/PlatformBridges.h"
#include "platform/os/DesktopFacebook.h"

namespace kelmora {

class DesktopFacebookBridge : public PlatformBridge {
  KEL_CLASS(DesktopFacebookBridge, "kelmora.system.DesktopFacebookBridge", PlatformBridge)
 public:
  explicit DesktopFacebookBridge(platform::DesktopFacebook session) : _session(std::move(session)) {}

  Value invoke(const std::string& operation, const Args& args) override { return _session.invoke(operation, args); }
  const platform::DesktopFacebook& session() const { return _session; }

  // The platform name the desktop offers it under.
  static constexpr const char* PLATFORM_NAME = "FacebookBridge.desktop";
  // Offers the bridge when the settings name an account; true when offered. Before the bridges'
  // aliases are installed.
  static bool offerWhereConfigured();

 private:
  platform::DesktopFacebook _session;
};

}  // namespace kelmora
