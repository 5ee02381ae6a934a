/*
 * Turns the encrypted token of a token-exchange answer into text. The cipherMode setting is
 * matched against a table of mode names, and the exchange key becomes one byte per character.
 * platform::AesDecrypt does the decryption, and the plaintext is decoded the way an answer body
 * is. The key and plaintext buffers are overwritten with zeros once they are no longer needed, on
 * the failure path as well as the normal one.
 */
#include "communication/TokenDecryption.h"

#include <array>

#include "api/xml/values/EnumerationHostText.h"
#include "api/xml/values/TextDecoding.h"
#include "api/xml/values/Utf8Text.h"

namespace kelvo::Communication::Common {

namespace {

// These tables run in parallel: the name at position i stands for the mode value at position i, so
// both must keep the same order and length.
constexpr std::array<std::string_view, 5> kCipherModeNames = {"CBC", "ECB", "OFB", "CFB", "CTS"};
constexpr std::array<int, 5> kCipherModeValues = {
    static_cast<int>(platform::CipherMode::CBC), static_cast<int>(platform::CipherMode::ECB),
    static_cast<int>(platform::CipherMode::OFB), static_cast<int>(platform::CipherMode::CFB),
    static_cast<int>(platform::CipherMode::CTS)};

constexpr std::uint8_t kReplacement = '?';

}  // namespace

platform::CipherMode ParseCipherMode(std::string_view text) {
  return static_cast<platform::CipherMode>(api::xml::ParseEnumerationText(
      text, kCipherModeNames, kCipherModeValues, "CipherMode"));
}

std::vector<std::uint8_t> ExchangeKeyBytes(std::string_view exchangeKey) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(exchangeKey.size());
  while (!exchangeKey.empty()) {
    const auto byte = static_cast<unsigned char>(exchangeKey.front());
    if (byte < 0x80) {
      bytes.push_back(byte);
      exchangeKey.remove_prefix(1);
      continue;
    }
    // A length of zero is taken as a malformed byte and skipped on its own, so each stray byte of
    // a broken sequence yields its own "?". A well-formed multi-byte sequence yields a single "?".
    const std::size_t length = api::xml::Utf8SequenceLength(exchangeKey, 0);
    bytes.push_back(kReplacement);
    exchangeKey.remove_prefix(length == 0 ? 1 : length);
  }
  return bytes;
}

std::string DecryptExchangeToken(const std::optional<std::vector<std::uint8_t>>& encodedExchangeToken,
                                 const std::optional<std::string>& exchangeKey,
                                 std::string_view cipherModeText) {
  // The mode is checked before the key and the token, so an unusable cipherMode is reported even
  // when both of them are absent.
  platform::CipherMode mode{};
  try {
    mode = ParseCipherMode(cipherModeText);
  } catch (const std::exception& failure) {
    throw TokenDecryptionError(
        "The exchange token cannot be decrypted: the setting 'cipherMode' names no block-cipher "
        "mode (CBC, ECB, OFB, CFB, CTS): " +
        std::string(failure.what()));
  }
  if (!exchangeKey) {
    throw TokenDecryptionError("The exchange token cannot be decrypted: the exchange key is missing");
  }
  if (!encodedExchangeToken) {
    throw TokenDecryptionError(
        "The exchange token cannot be decrypted: the answer carries no encodedExchangeToken");
  }
  std::vector<std::uint8_t> key = ExchangeKeyBytes(*exchangeKey);
  std::vector<std::uint8_t> plaintext;
  try {
    plaintext = platform::AesDecrypt(key, *encodedExchangeToken, mode);
  } catch (const std::exception& failure) {
    // The key is cleared here as well, because the throw skips the clearing that follows the try
    // block.
    std::fill(key.begin(), key.end(), std::uint8_t{0});
    throw TokenDecryptionError("The exchange token cannot be decrypted: " +
                               std::string(failure.what()));
  }
  std::fill(key.begin(), key.end(), std::uint8_t{0});
  // The token is read as an answer body is: the same decoding, the same
  // replacement of what does not decode.
  std::string token = api::xml::DecodeResponseText(
      std::string_view(reinterpret_cast<const char*>(plaintext.data()), plaintext.size()));
  // The decoded token is a separate string, so clearing the plaintext bytes leaves the returned
  // text intact.
  std::fill(plaintext.begin(), plaintext.end(), std::uint8_t{0});
  return token;
}

}  // namespace kelvo::Communication::Common
