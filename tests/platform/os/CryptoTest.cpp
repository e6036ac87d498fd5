#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <string>
#include <vector>

#include "platform/os/Crypto.h"

using namespace kelmora::platform;

TEST(Crypto, KnownDigests) {
  EXPECT_EQ(md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(md5Hex("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6");
  EXPECT_EQ(md5Hex("The quick brown ", "fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6");
  EXPECT_EQ(md5Hex("", ""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Crypto, Base64RoundTripAndRejects) {
  const char* samples[] = {"", "f", "fo", "foo", "foob", "fooba", "foobar", "\xff\x00\x01"};
  for (const char* s : samples) {
    std::string in(s);
    EXPECT_EQ(base64Decode(base64Encode(in)), in);
  }
  EXPECT_EQ(base64Encode("foobar"), "Zm9vYmFy");
  EXPECT_EQ(base64Decode("Zm9v\nYmE="), std::optional<std::string>("fooba"));
  EXPECT_EQ(base64Decode("Zm9vYmE"), std::optional<std::string>("fooba"));  // unpadded
  const char* bad[] = {"Zm9v!", "Z", "Zm=9v", "Zm9vY===", "====", "Zm9vYmE=x"};
  for (const char* b : bad) EXPECT_FALSE(base64Decode(b).has_value()) << b;
  // Line breaks out of step with the groups of four, in a long text.
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes += static_cast<char>(i * 7 % 256);
  std::string wrapped;
  const std::string text = base64Encode(bytes);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i % 61 == 5) wrapped += i % 2 ? "\r\n" : "\n";
    wrapped += text[i];
  }
  EXPECT_EQ(base64Decode(wrapped), bytes);
  EXPECT_FALSE(base64Decode(wrapped + "=Zm9v").has_value());
}

// The encoder writes, for every length and byte, what OpenSSL's block encoder writes; the decoder
// refuses a bad symbol or early padding wherever it stands in a run of whole groups.
TEST(Crypto, Base64AgreesWithTheLibraryEncoderAndRefusesBadSymbolsAnywhere) {
  std::string bytes;
  for (int i = 0; i < 700; ++i) bytes += static_cast<char>((i * 131 + i / 256) % 256);
  for (std::size_t n = 0; n <= bytes.size(); n += n < 40 ? 1 : 37) {
    const std::string in = bytes.substr(0, n);
    std::string expected(4 * ((n + 2) / 3) + 1, '\0');
    const int len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(expected.data()),
                                    reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(n));
    expected.resize(static_cast<std::size_t>(len));
    ASSERT_EQ(base64Encode(in), expected) << n;
    ASSERT_EQ(base64Decode(expected), in) << n;
  }
  const std::string text = base64Encode(bytes.substr(0, 60));  // 80 symbols, no padding
  const std::string good = bytes.substr(0, 60);
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Every byte in every place (long texts go sixteen symbols at a time): a symbol of the
    // alphabet reads as its own value, anything else but padding and line breaks is refused.
    for (int c = 0; c < 256; ++c) {
      const char b = static_cast<char>(c);
      if (b == '=' || b == '\n' || b == '\r') continue;
      std::string spoiled = text;
      spoiled[i] = b;
      auto decoded = base64Decode(spoiled);
      if (alphabet.find(b) != std::string::npos) {
        ASSERT_TRUE(decoded.has_value()) << i << " " << c;
        EXPECT_EQ(base64Encode(*decoded), spoiled) << i << " " << c;
      } else {
        EXPECT_FALSE(decoded.has_value()) << i << " " << c;
      }
    }
    if (i + 1 != text.size()) {  // at the end it is padding in its place
      std::string spoiled = text;
      spoiled[i] = '=';
      EXPECT_FALSE(base64Decode(spoiled).has_value()) << i;
    }
    std::string broken = text;
    broken.insert(i, "\n");
    EXPECT_EQ(base64Decode(broken), good) << i;
  }
}

// Decoding into the text's own bytes gives what decoding into a fresh buffer gives, also where the
// output lags the input (line breaks, then long runs again) and for refused texts.
TEST(Crypto, Base64DecodedInPlaceAsIntoAFreshBuffer) {
  std::string bytes;
  for (int i = 0; i < 400; ++i) bytes += static_cast<char>((i * 89 + 17) % 256);
  std::vector<std::string> texts;
  for (std::size_t n = 0; n <= bytes.size(); n += n < 50 ? 1 : 29) texts.push_back(base64Encode(bytes.substr(0, n)));
  const std::string longText = base64Encode(bytes);
  for (std::size_t at : {0u, 1u, 3u, 17u, 40u, 99u, 300u}) {
    std::string broken = longText;
    broken.insert(at, at % 2 ? "\r\n" : "\n\n\n");
    texts.push_back(broken);
    broken.insert(broken.size() / 2, "\n");
    texts.push_back(broken);
  }
  for (const char* bad : {"Zm9v!", "Z", "Zm=9v", "Zm9vY===", "====", "Zm9vYmE=x"}) texts.emplace_back(bad);
  texts.push_back(longText + "!");
  texts.push_back(longText.substr(0, 200) + "=" + longText.substr(200));
  for (const auto& text : texts) {
    const auto expected = base64Decode(text);
    std::string inPlace = text;
    const bool ok = base64DecodeInPlace(inPlace);
    ASSERT_EQ(ok, expected.has_value()) << text;
    if (ok) {
      EXPECT_EQ(inPlace, *expected) << text;
    }
  }
}

// Long inputs go in blocks of twelve and twenty-four bytes with the last groups left to the
// group-by-group way: at every length around the block edges, with every byte value in every place
// of a block, the text is OpenSSL's.
TEST(Crypto, Base64OfBlockedInputsAgreesWithTheLibraryEncoder) {
  auto library = [](const std::string& in) {
    std::string out(4 * ((in.size() + 2) / 3) + 1, '\0');
    const int len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                    reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size()));
    out.resize(static_cast<std::size_t>(len));
    return out;
  };
  struct Case {
    const char* what;
    int step;  // the byte at position i is (i * step + shift) % 256
  };
  const Case cases[] = {{"every value in turn", 1}, {"odd strides", 7}, {"wide strides", 97}, {"all the same", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int shift = 0; shift < 256; shift += c.step == 0 ? 51 : 1) {
      std::string bytes;
      for (int i = 0; i < 130; ++i) bytes += static_cast<char>((i * c.step + shift) % 256);
      for (std::size_t n = 0; n <= bytes.size(); n += shift % 16 == 0 ? 1 : 29) {
        const std::string in = bytes.substr(0, n);
        ASSERT_EQ(base64Encode(in), library(in)) << "length " << n << ", shift " << shift;
      }
    }
  }
}

TEST(Crypto, DeflateInflateAndBadStreams) {
  std::string data(100000, 'a');
  data += "tail";
  std::string packed = deflate(data);
  EXPECT_LT(packed.size(), data.size() / 10);
  EXPECT_EQ(inflate(packed), data);
  EXPECT_FALSE(inflate(packed.substr(0, packed.size() / 2)).has_value());
  EXPECT_FALSE(inflate("not zlib at all").has_value());
  EXPECT_FALSE(inflate(packed, 1000).has_value());  // over the limit
  EXPECT_EQ(randomBytes(16).size(), 16u);
  EXPECT_NE(randomBytes(16), randomBytes(16));
}
