#pragma once
// The key-exchange groups of every TLS context of the game and the server: X25519 first, then the
// NIST curves. A context left alone takes the host's OpenSSL order, which may put P-384 first: a
// client then offers its key share on P-384, and each handshake costs both ends several times
// what X25519 costs, which a busy server feels first in its slowest answers.

namespace boost::asio::ssl {
class context;
}

namespace kelmora::platform::net {

inline constexpr const char* kTlsGroups = "X25519:P-256:P-384:P-521";

// Sets kTlsGroups on the context; false (logged, the host's order stays) when OpenSSL refuses.
bool useTlsGroups(boost::asio::ssl::context& context);

}  // namespace kelmora::platform::net
