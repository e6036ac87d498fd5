#pragma once
// Digests, encodings and compression from OpenSSL and zlib. All decoders are total: bad input
// gives nothing (std::nullopt), never an exception.

#include <optional>
#include <string>
#include <string_view>

namespace kelmora::platform {

// Lower-case hexadecimal MD5 of the bytes.
std::string md5Hex(std::string_view bytes);
// The same of `first` followed by `second`, without joining them.
std::string md5Hex(std::string_view first, std::string_view second);
// Lower-case hexadecimal SHA-256 of the bytes.
std::string sha256Hex(std::string_view bytes);
// Standard Base64 with padding, on one line.
std::string base64Encode(std::string_view bytes);
// The same into `out`, whose bytes are reused (a text of megabytes encoded again and again is
// neither allocated nor cleared anew). `out` must not hold the bytes being encoded.
void base64EncodeInto(std::string_view bytes, std::string& out);
// Accepts padded or unpadded standard Base64, ignores line breaks; nothing for anything else.
std::optional<std::string> base64Decode(std::string_view text);
// The same, into the text's own bytes (a document of megabytes needs no second buffer). On false
// the text holds partly decoded bytes and is to be thrown away.
bool base64DecodeInPlace(std::string& text);
// zlib deflate (with the zlib header) and inflate; inflate refuses output above `maxBytes`.
std::string deflate(std::string_view bytes, int level = 6);
std::optional<std::string> inflate(std::string_view bytes, std::size_t maxBytes = 256u << 20);
// Bytes from the operating system's cryptographic random source.
std::string randomBytes(std::size_t count);

}  // namespace kelmora::platform
