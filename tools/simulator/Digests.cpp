/*
 * Wraps OpenSSL's digests, AES cipher and random generator and zlib's CRC-32 and inflate behind
 * string-based functions, with base64 written by hand. Each OpenSSL context is owned by a
 * unique_ptr whose deleter calls the matching free function, so every return and throw releases
 * it. OpenSSL failures become std::runtime_error, while Gunzip and Base64Decode report bad input
 * through their bool result.
 */
#include "Digests.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace kelvo::simulator {
namespace {

struct MdContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

std::string DigestHex(const EVP_MD* algorithm, std::string_view bytes) {
  std::unique_ptr<EVP_MD_CTX, MdContextFree> context(EVP_MD_CTX_new());
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // Any failing step throws; the length comes from DigestFinal, 64 bytes for both SHA-512 variants
  // used here, so the hex text is 128 characters.
  if (!context || EVP_DigestInit_ex(context.get(), algorithm, nullptr) != 1 ||
      EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(context.get(), digest, &length) != 1) {
    throw std::runtime_error("digest computation failed");
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // Each byte gives two upper-case digits, high nibble first: 0x3A becomes "3A".
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 0x0F]);
  }
  return hex;
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Returns the index of c in kBase64, or -1 for anything outside the alphabet, '=' included.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string Sha512Hex(std::string_view bytes) { return DigestHex(EVP_sha512(), bytes); }

std::string Sha3_512Hex(std::string_view bytes) { return DigestHex(EVP_sha3_512(), bytes); }

std::uint32_t Crc32(std::string_view bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  while (!bytes.empty()) {
    // zlib's length parameter is a uInt, so long input is fed in pieces of at most 1 GiB, carrying
    // crc from one piece to the next.
    const auto size = static_cast<uInt>(std::min<std::size_t>(bytes.size(), 1u << 30));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), size);
    bytes.remove_prefix(size);
  }
  return static_cast<std::uint32_t>(crc);
}

bool Gunzip(std::string_view compressed, std::string& bytes, std::size_t maxBytes) {
  z_stream stream{};
  // Adding 16 to MAX_WBITS makes inflate accept the gzip format only, so a raw zlib or deflate
  // stream fails.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return false;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  bytes.clear();
  char buffer[16384];
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    // Z_OK means more to do, Z_STREAM_END ends the loop with success, and any error code ends it
    // with failure.
    status = inflate(&stream, Z_NO_FLUSH);
    bytes.append(buffer, sizeof buffer - stream.avail_out);
    // The piece that crosses maxBytes has already been appended; the check then turns the status
    // into a failure, so the result is false.
    if (bytes.size() > maxBytes) status = Z_BUF_ERROR;
    // Z_OK with all input consumed and output space left means the stream ended before its
    // trailer.
    if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) status = Z_DATA_ERROR;  // cut short
  }
  inflateEnd(&stream);
  return status == Z_STREAM_END;
}

std::string Base64Encode(std::string_view bytes) {
  std::string text;
  // Every started group of three bytes gives four characters: 4 bytes reserve (6 / 3) * 4 = 8.
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned value = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
    text.push_back(kBase64[(value >> 18) & 63]);
    text.push_back(kBase64[(value >> 12) & 63]);
    text.push_back(kBase64[(value >> 6) & 63]);
    text.push_back(kBase64[value & 63]);
  }
  const std::size_t rest = bytes.size() - i;
  // One leftover byte gives two characters and "==", two leftover bytes give three characters and
  // "="; 4 input bytes give one full group plus a two-character tail with "==".
  if (rest > 0) {
    unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    text.push_back(kBase64[(value >> 18) & 63]);
    text.push_back(kBase64[(value >> 12) & 63]);
    text.push_back(rest == 2 ? kBase64[(value >> 6) & 63] : '=');
    text.push_back('=');
  }
  return text;
}

bool Base64Decode(std::string_view text, std::string& bytes) {
  bytes.clear();
  bytes.reserve(text.size() / 4 * 3);
  unsigned value = 0;
  int bits = 0;
  int fill = 0;
  std::size_t symbols = 0;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    // White space is not counted, so the group-of-four check at the end applies to significant
    // symbols and '=' alike.
    ++symbols;
    if (c == '=') {
      ++fill;
      continue;
    }
    const int digit = Base64Value(c);
    if (digit < 0 || fill > 0) return false;  // nothing may follow the fill
    value = (value << 6) | static_cast<unsigned>(digit);
    bits += 6;
    // Every 8 accumulated bits emit a byte from the top of what remains; value keeps shifting
    // left, but unsigned wrap only drops bits already emitted. Three digits give 18 bits: two
    // bytes, with 2 bits left over and dropped.
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<char>((value >> bits) & 0xFF));
    }
  }
  // Empty text passes with no bytes; 5 significant symbols fail, as does a text ending in three
  // '='.
  return symbols % 4 == 0 && fill <= 2;
}

std::string AesEcbEncrypt(std::string_view key, std::string_view plaintext) {
  const EVP_CIPHER* cipher = nullptr;
  switch (key.size()) {
    case 16: cipher = EVP_aes_128_ecb(); break;
    case 24: cipher = EVP_aes_192_ecb(); break;
    case 32: cipher = EVP_aes_256_ecb(); break;
    default: throw std::runtime_error("an exchange key must be 16, 24 or 32 bytes long");
  }
  std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
  // PKCS#7 padding adds 1 to 16 bytes, so plaintext.size() + 32 leaves room for Update and Final;
  // a 20-byte plaintext ends as 32 bytes after the resize.
  std::string out(plaintext.size() + 32, '\0');
  int written = 0;
  int final = 0;
  auto* buffer = reinterpret_cast<unsigned char*>(out.data());
  if (!context ||
      EVP_EncryptInit_ex(context.get(), cipher, nullptr,
                         reinterpret_cast<const unsigned char*>(key.data()), nullptr) != 1 ||
      EVP_EncryptUpdate(context.get(), buffer, &written,
                        reinterpret_cast<const unsigned char*>(plaintext.data()),
                        static_cast<int>(plaintext.size())) != 1 ||
      EVP_EncryptFinal_ex(context.get(), buffer + written, &final) != 1) {
    throw std::runtime_error("token encryption failed");
  }
  out.resize(static_cast<std::size_t>(written + final));
  return out;
}

std::string RandomText(std::size_t length) {
  static constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string raw(length, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(length)) != 1) {
    throw std::runtime_error("random generator failed");
  }
  // Each random byte is reduced modulo 36 onto the digits and upper-case letters.
  for (char& c : raw) c = kAlphabet[static_cast<unsigned char>(c) % 36];
  return raw;
}

}  // namespace kelvo::simulator
