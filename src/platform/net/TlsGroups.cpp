#include "platform/net/TlsGroups.h"

#include <openssl/ssl.h>

#include <boost/asio/ssl/context.hpp>

#include "platform/core/CoreLog.h"

namespace kelmora::platform::net {

bool useTlsGroups(boost::asio::ssl::context& context) {
  if (SSL_CTX_set1_groups_list(context.native_handle(), kTlsGroups) == 1) return true;
  coreLog(LogLevel::Error, "kelmora.net.Tls", std::string("cannot set the key-exchange groups ") + kTlsGroups);
  return false;
}

}  // namespace kelmora::platform::net
