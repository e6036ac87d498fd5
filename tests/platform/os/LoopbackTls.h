/*
 * Creates a self-signed certificate in memory and wraps the loopback server's sockets in TLS. The
 * constructor builds key and certificate, writes the certificate to a PEM file and loads both into
 * a server context. transport() hands LoopbackServer a function that performs the handshake on an
 * accepted socket and returns a channel, or null when the handshake fails. The PEM file is removed
 * with the object, so a client must read it while the object lives.
 */
#pragma once
// TLS for the loopback server (LoopbackServer.h): a throw-away certificate for 127.0.0.1, made
// when the test runs, whose key lives only in memory; clients trust it through the PEM file
// caFile() names. Needs OpenSSL's SSL library linked into the test program.
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/os/LoopbackServer.h"
#include "platform/os/TempFolder.h"

namespace kelmora::test {

class LoopbackTls {
 public:
  LoopbackTls() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    // X.509 versions count from zero: 2 means version 3, the one that has extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same name, so the certificate is its own authority and clients
    // can trust it directly.
    X509_set_issuer_name(cert, name);
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
    // Clients connect by address, so the alternative name is an IP entry, not a DNS one.
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
      if (X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value)) {
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
      }
    }
    // The signature covers the extensions, so they must be added first.
    X509_sign(cert, key, EVP_sha256());
    caFile_ = folder_ / "loopback-ca.pem";
    if (FILE* out = std::fopen(caFile_.c_str(), "w")) {
      PEM_write_X509(out, cert);
      std::fclose(out);
    }
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(context, cert);
    SSL_CTX_use_PrivateKey(context, key);
    // The context holds its own references to certificate and key, so both can be freed below.
    context_.reset(context, SSL_CTX_free);
    X509_free(cert);
    EVP_PKEY_free(key);
  }

  // The certificate, for the client to trust.
  const std::string& caFile() const { return caFile_; }

  // The transport that makes a LoopbackServer speak HTTPS.
  LoopbackTransport transport() const {
    // The lambda keeps a share of the context, so a server can still use it after this object is
    // gone.
    std::shared_ptr<SSL_CTX> context = context_;
    return LoopbackTransport{"https", [context](int socket) -> std::unique_ptr<LoopbackChannel> {
                               SSL* ssl = SSL_new(context.get());
                               SSL_set_fd(ssl, socket);
                               if (SSL_accept(ssl) <= 0) {
                                 SSL_free(ssl);
                                 return nullptr;
                               }
                               return std::make_unique<Channel>(ssl);
                             }};
  }

 private:
  class Channel : public LoopbackChannel {
   public:
    explicit Channel(SSL* ssl) : ssl_(ssl) {}
    ~Channel() override {
      // Sends the TLS close message while the socket is open; LoopbackServer closes the socket
      // after it has destroyed the channel.
      SSL_shutdown(ssl_);
      SSL_free(ssl_);
    }
    long read(char* into, std::size_t size) override { return SSL_read(ssl_, into, static_cast<int>(size)); }
    long write(const char* from, std::size_t size) override { return SSL_write(ssl_, from, static_cast<int>(size)); }

   private:
    SSL* ssl_;
  };

  TempFolder folder_;
  std::string caFile_;
  std::shared_ptr<SSL_CTX> context_;
};

}  // namespace kelmora::test
