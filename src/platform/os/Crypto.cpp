#include "platform/os/Crypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zlib.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#include <tmmintrin.h>
#endif

#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace kelmora::platform {

namespace {
std::string hexOf(const unsigned char* out, unsigned int len) {
  static const char* hex = "0123456789abcdef";
  std::string s;
  s.reserve(len * 2);
  for (unsigned int i = 0; i < len; ++i) {
    s += hex[out[i] >> 4];
    s += hex[out[i] & 15];
  }
  return s;
}

std::string digestHex(const EVP_MD* md, std::string_view bytes) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), out, &len, md, nullptr);
  return hexOf(out, len);
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

#if defined(__x86_64__) || defined(__i386__)
#define KEL_BASE64_SSSE3 1
// Sixteen symbols at a time into twelve bytes, for blocks of the strict alphabet only: the first
// block holding anything else is left for the group-by-group way. Returns where it stopped; the
// caller leaves at least 24 bytes of room past `o`'s share of the input.
__attribute__((target("ssse3"))) const unsigned char* decodeBlocks(const unsigned char* p, const unsigned char* end,
                                                                  char*& o) {
  // A symbol is refused when the bit its high nibble chooses is set for its low nibble.
  const __m128i kLowBits = _mm_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A,
                                         0x1B, 0x1B, 0x1B, 0x1A);
  const __m128i kHighBits = _mm_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10,
                                          0x10, 0x10, 0x10, 0x10);
  // What to add to a symbol to get its value, by its high nibble ('/' takes slot 1).
  const __m128i kShift = _mm_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i kNibble = _mm_set1_epi8(0x0F);
  const __m128i kSlash = _mm_set1_epi8('/');
  const __m128i kZero = _mm_setzero_si128();
  const __m128i kPairs = _mm_set1_epi32(0x01400140);
  const __m128i kQuads = _mm_set1_epi32(0x00011000);
  const __m128i kOrder = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  while (end - p >= 24) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i high = _mm_and_si128(_mm_srli_epi32(in, 4), kNibble);
    const __m128i low = _mm_and_si128(in, kNibble);
    const __m128i refused = _mm_and_si128(_mm_shuffle_epi8(kLowBits, low), _mm_shuffle_epi8(kHighBits, high));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(refused, kZero)) != 0xFFFF) break;
    const __m128i shift = _mm_shuffle_epi8(kShift, _mm_add_epi8(_mm_cmpeq_epi8(in, kSlash), high));
    const __m128i values = _mm_add_epi8(in, shift);
    // Four 6-bit values to one 24-bit number per 32-bit lane, then its bytes in order.
    const __m128i lanes = _mm_madd_epi16(_mm_maddubs_epi16(values, kPairs), kQuads);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_shuffle_epi8(lanes, kOrder));
    o += 12;
    p += 16;
  }
  return p;
}

bool hasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

// The same, thirty-two symbols into twenty-four bytes at a time, each half of the register as
// above; stops at the first block holding anything else. The caller leaves at least 32 bytes of
// room past `o`'s share of the input.
__attribute__((target("avx2"))) const unsigned char* decodeWideBlocks(const unsigned char* p, const unsigned char* end,
                                                                     char*& o) {
  const __m256i kLowBits = _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A,
                                            0x1B, 0x1B, 0x1B, 0x1A, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                            0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
  const __m256i kHighBits = _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10,
                                             0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08,
                                             0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
  const __m256i kShift = _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 19, 4, -65,
                                          -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i kNibble = _mm256_set1_epi8(0x0F);
  const __m256i kSlash = _mm256_set1_epi8('/');
  const __m256i kZero = _mm256_setzero_si256();
  const __m256i kPairs = _mm256_set1_epi32(0x01400140);
  const __m256i kQuads = _mm256_set1_epi32(0x00011000);
  const __m256i kOrder = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2, 1, 0, 6, 5, 4, 10,
                                          9, 8, 14, 13, 12, -1, -1, -1, -1);
  // The twelve bytes of each half side by side.
  const __m256i kJoin = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
  while (end - p >= 48) {
    const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i high = _mm256_and_si256(_mm256_srli_epi32(in, 4), kNibble);
    const __m256i low = _mm256_and_si256(in, kNibble);
    const __m256i refused = _mm256_and_si256(_mm256_shuffle_epi8(kLowBits, low), _mm256_shuffle_epi8(kHighBits, high));
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(refused, kZero)) != -1) break;
    const __m256i shift = _mm256_shuffle_epi8(kShift, _mm256_add_epi8(_mm256_cmpeq_epi8(in, kSlash), high));
    const __m256i values = _mm256_add_epi8(in, shift);
    const __m256i lanes = _mm256_madd_epi16(_mm256_maddubs_epi16(values, kPairs), kQuads);
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(lanes, kOrder), kJoin);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), bytes);
    o += 24;
    p += 32;
  }
  return p;
}

bool hasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// Symbols of the strict alphabet for 6-bit values in 32-bit lanes laid out as below, sixteen
// bytes at a time: values 0-25 go to 'A'.., 26-51 to 'a'.., 52-61 to '0'.., 62 to '+', 63 to '/'.
// The lanes hold the three bytes b0 b1 b2 of a group as b1 b0 b2 b1 (lowest first); four
// multiplies move each 6-bit field into a byte of its own.
#define KEL_BASE64_SYMBOLS(V, in)                                                                   \
  const auto a = V##_and_si##in(lanes, V##_set1_epi32(0x0FC0FC00));                                \
  const auto b = V##_mulhi_epu16(a, V##_set1_epi32(0x04000040));                                   \
  const auto c = V##_and_si##in(lanes, V##_set1_epi32(0x003F03F0));                                \
  const auto d = V##_mullo_epi16(c, V##_set1_epi32(0x01000010));                                   \
  const auto values = V##_or_si##in(b, d);                                                         \
  /* 0 for 'a'.., 1-10 for the digits, 11 '+', 12 '/', 13 for 'A'..: what to add, by slot. */     \
  auto slot = V##_subs_epu8(values, V##_set1_epi8(51));                                            \
  slot = V##_or_si##in(slot, V##_and_si##in(V##_cmpgt_epi8(V##_set1_epi8(26), values), V##_set1_epi8(13))); \
  const auto symbols = V##_add_epi8(values, V##_shuffle_epi8(kAdd, slot));

// Twelve bytes into sixteen symbols at a time while sixteen bytes can be read; returns where it
// stopped.
__attribute__((target("ssse3"))) const unsigned char* encodeBlocks(const unsigned char* p, const unsigned char* end,
                                                                  char*& o) {
  const __m128i kOrder = _mm_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
  const __m128i kAdd = _mm_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                     '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
  while (end - p >= 16) {
    const __m128i lanes = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), kOrder);
    KEL_BASE64_SYMBOLS(_mm, 128)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), symbols);
    o += 16;
    p += 12;
  }
  return p;
}

// The same, twenty-four bytes into thirty-two symbols, while twenty-eight bytes can be read.
__attribute__((target("avx2"))) const unsigned char* encodeBlocksWide(const unsigned char* p,
                                                                     const unsigned char* end, char*& o) {
  const __m256i kOrder = _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10,  //
                                          1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
  const __m256i kAdd = _mm256_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                        '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0,
                                        'a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                        '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
  while (end - p >= 28) {
    const __m256i in = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
    const __m256i lanes = _mm256_shuffle_epi8(in, kOrder);
    KEL_BASE64_SYMBOLS(_mm256, 256)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), symbols);
    o += 32;
    p += 24;
  }
  return p;
}
#undef KEL_BASE64_SYMBOLS
#endif

int b64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

std::string md5Hex(std::string_view bytes) { return digestHex(EVP_md5(), bytes); }

std::string md5Hex(std::string_view first, std::string_view second) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (!ctx) return md5Hex(std::string(first) + std::string(second));
  EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
  EVP_DigestUpdate(ctx, first.data(), first.size());
  EVP_DigestUpdate(ctx, second.data(), second.size());
  EVP_DigestFinal_ex(ctx, out, &len);
  EVP_MD_CTX_free(ctx);
  return hexOf(out, len);
}
std::string sha256Hex(std::string_view bytes) { return digestHex(EVP_sha256(), bytes); }

std::string base64Encode(std::string_view bytes) {
  std::string out;
  base64EncodeInto(bytes, out);
  return out;
}

void base64EncodeInto(std::string_view bytes, std::string& out) {
  // Three bytes are two 12-bit halves, each written as a pair of symbols from one table.
  static const auto kPairs = [] {
    std::array<std::array<char, 2>, 4096> t{};
    for (std::size_t v = 0; v < t.size(); ++v) t[v] = {kAlphabet[v >> 6], kAlphabet[v & 63]};
    return t;
  }();
  out.resize(4 * ((bytes.size() + 2) / 3));
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size() / 3 * 3;
  char* o = out.data();
#ifdef KEL_BASE64_SSSE3
  // Whole groups only: the blocks stop short of the end, where the last groups are left below.
  if (hasAvx2()) p = encodeBlocksWide(p, end, o);
  if (hasSsse3()) p = encodeBlocks(p, end, o);
#endif
  for (; p < end; p += 3, o += 4) {
    const std::uint32_t v = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    std::memcpy(o, kPairs[v >> 12].data(), 2);
    std::memcpy(o + 2, kPairs[v & 0xFFF].data(), 2);
  }
  switch (bytes.size() % 3) {
    case 1: {
      const std::uint32_t v = std::uint32_t{p[0]} << 16;
      o[0] = kAlphabet[v >> 18];
      o[1] = kAlphabet[(v >> 12) & 63];
      o[2] = '=';
      o[3] = '=';
      break;
    }
    case 2: {
      const std::uint32_t v = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8);
      o[0] = kAlphabet[v >> 18];
      o[1] = kAlphabet[(v >> 12) & 63];
      o[2] = kAlphabet[(v >> 6) & 63];
      o[3] = '=';
      break;
    }
    default: break;
  }
}

namespace {
// Decodes [p, end) to `o` on; returns where the output ends, or null for text that is no Base64.
// Each byte written needs more than one symbol read, so `o` may be the text's own first byte:
// the output never overtakes the input (a block is read whole before its bytes go out).
char* decodeBase64(const unsigned char* p, const unsigned char* end, char* o) {
  // Strict alphabet, padding only at the end; line breaks are allowed anywhere.
  static const auto kValues = [] {
    std::array<signed char, 256> t{};
    for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)] = static_cast<signed char>(b64Value(static_cast<unsigned char>(c)));
    return t;
  }();
  // The same values moved to their place in a group of four; anything else sets a bit above
  // the group's 24.
  static const auto kPlaced = [] {
    std::array<std::array<std::uint32_t, 256>, 4> t{};
    for (std::size_t c = 0; c < 256; ++c) {
      const int v = kValues[c];
      for (std::size_t k = 0; k < 4; ++k) {
        t[k][c] = v < 0 ? 0xFF000000u : static_cast<std::uint32_t>(v) << (18 - 6 * k);
      }
    }
    return t;
  }();
  unsigned int acc = 0;
  int bits = 0;
  std::size_t symbols = 0;
  std::size_t padding = 0;
  while (p < end) {
    // Whole groups of four symbols at once while the groups line up; the first group holding
    // anything else (a line break, padding, a bad byte) goes the symbol-by-symbol way below.
    if (bits == 0 && padding == 0) {
      const auto* groups = p;
#ifdef KEL_BASE64_SSSE3
      if (hasAvx2()) p = decodeWideBlocks(p, end, o);
      if (hasSsse3()) p = decodeBlocks(p, end, o);
#endif
      while (end - p >= 4) {
        const std::uint32_t v = kPlaced[0][p[0]] | kPlaced[1][p[1]] | kPlaced[2][p[2]] | kPlaced[3][p[3]];
        if (v >> 24) break;
        o[0] = static_cast<char>(v >> 16);
        o[1] = static_cast<char>(v >> 8);
        o[2] = static_cast<char>(v);
        o += 3;
        p += 4;
      }
      symbols += static_cast<std::size_t>(p - groups);
      if (p == end) break;
    }
    unsigned char ch = *p++;
    if (ch == '\n' || ch == '\r') continue;
    if (ch == '=') {
      ++padding;
      continue;
    }
    if (padding) return nullptr;  // data after padding
    int v = kValues[ch];
    if (v < 0) return nullptr;
    ++symbols;
    acc = (acc << 6) | static_cast<unsigned int>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      *o++ = static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  if (padding > 2 || symbols % 4 == 1) return nullptr;
  if (padding && (symbols + padding) % 4 != 0) return nullptr;
  return o;
}
}  // namespace

std::optional<std::string> base64Decode(std::string_view text) {
  std::string out(text.size() / 4 * 3 + 3, '\0');
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  char* o = decodeBase64(p, p + text.size(), out.data());
  if (!o) return std::nullopt;
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

bool base64DecodeInPlace(std::string& text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  char* o = decodeBase64(p, p + text.size(), text.data());
  if (!o) return false;
  text.resize(static_cast<std::size_t>(o - text.data()));
  return true;
}

std::string deflate(std::string_view bytes, int level) {
  uLongf bound = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(bound, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &bound, reinterpret_cast<const Bytef*>(bytes.data()),
                static_cast<uLong>(bytes.size()), level) != Z_OK) {
    return {};
  }
  out.resize(bound);
  return out;
}

std::optional<std::string> inflate(std::string_view bytes, std::size_t maxBytes) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return std::nullopt;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  zs.avail_in = static_cast<uInt>(bytes.size());
  std::string out;
  char buf[16384];
  int rc = Z_OK;
  while (rc == Z_OK) {
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof buf;
    rc = ::inflate(&zs, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    out.append(buf, sizeof buf - zs.avail_out);
    if (out.size() > maxBytes) {
      rc = Z_MEM_ERROR;
      break;
    }
    if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) {
      rc = Z_DATA_ERROR;  // truncated stream
      break;
    }
  }
  inflateEnd(&zs);
  if (rc != Z_STREAM_END) return std::nullopt;
  return out;
}

std::string randomBytes(std::size_t count) {
  std::string out(count, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1) {
    throw std::runtime_error("the cryptographic random source failed");
  }
  return out;
}

}  // namespace kelmora::platform
