#pragma once
// Logins to the social networks and game services by network id. Each network works only where
// its platform bridge exists; elsewhere a login does nothing and gives false.

#include <set>
#include <string>

#include "platform/core/Object.h"

namespace kelmora {

class SocialController : public Object {
  KEL_CLASS(SocialController, "kelmora.social.SocialController", Object)
 public:
  struct NETWORKS {
    static constexpr const char* Facebook = "fb";
    static constexpr const char* GameCenter = "gc";
    static constexpr const char* GooglePlay = "gp";
    static constexpr const char* Kongregate = "kg";
  };

  // False when already logged in to the network or when its bridge is absent.
  bool login(const std::string& network, bool force = false);
  bool isLoggedIn(const std::string& network) const { return _loggedIn.count(network) > 0; }
  // Forgets the network's login (and tells its bridge, where there is one).
  void logout(const std::string& network);
  // Called when the game controller starts.
  void start() {}

 private:
  std::set<std::string> _loggedIn;
};

}  // namespace kelmora
