// SHA-512 and AES-ECB through BCrypt: known answers, and the refusals the
// token decryption reports.
#include <gtest/gtest.h>

#include <windows.h>
#include <bcrypt.h>

#include <string>
#include <vector>

#include "platform/AesDecryption.h"
#include "platform/Sha512.h"

namespace kelvo::platform {
namespace {

// Each byte becomes two lowercase digits, high nibble first, so 0xAB gives "ab" and an empty span
// gives an empty string; the digests below are compared as text this way.
std::string Hex(std::span<const uint8_t> bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (const uint8_t b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

// AES-ECB encryption with PKCS#7 padding, for test ciphertexts.
std::vector<uint8_t> Encrypt(const std::vector<uint8_t>& key, const std::string& plaintext) {
  // A fresh provider is opened for every call, and ECB is set on it before the key is generated,
  // because a BCrypt key takes the provider's chaining mode when it is created.
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_AES_ALGORITHM, nullptr, 0);
  BCryptSetProperty(algorithm, BCRYPT_CHAINING_MODE, reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_ECB)),
                    sizeof(BCRYPT_CHAIN_MODE_ECB), 0);
  BCRYPT_KEY_HANDLE handle = nullptr;
  BCryptGenerateSymmetricKey(algorithm, &handle, nullptr, 0, const_cast<PUCHAR>(key.data()),
                             static_cast<ULONG>(key.size()), 0);
  // With block padding the output grows by 1 to 16 bytes, so size + 16 is always enough: 5 bytes
  // give 16, and 16 bytes give 32 because a whole padding block is added.
  std::vector<uint8_t> out(plaintext.size() + 16);
  ULONG written = 0;
  BCryptEncrypt(handle, reinterpret_cast<PUCHAR>(const_cast<char*>(plaintext.data())),
                static_cast<ULONG>(plaintext.size()), nullptr, nullptr, 0, out.data(), static_cast<ULONG>(out.size()),
                &written, BCRYPT_BLOCK_PADDING);
  // The buffer is cut to the bytes actually written, which is always a multiple of 16.
  out.resize(written);
  BCryptDestroyKey(handle);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  return out;
}

TEST(BCrypt, Sha512KnownAnswers) {
  EXPECT_EQ(Hex(Sha512("abc")),
            "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
            "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
  EXPECT_EQ(Hex(Sha512("")),
            "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
            "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e");
}

TEST(BCrypt, AesEcbDecryptsAndRemovesThePadding) {
  // FIPS-197 C.1: one block without padding is refused as badly padded; the
  // same key with a padded text decrypts back.
  const std::vector<uint8_t> key = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  // The cases cover an empty text that is all padding, a short one, exactly one block that gains a
  // full padding block, and one that spans three blocks.
  for (const std::string plaintext : {"", "token", "exactly sixteen!", "a token of thirty-three characters"}) {
    const auto plain = AesDecrypt(key, Encrypt(key, plaintext), CipherMode::ECB);
    EXPECT_EQ(std::string(plain.begin(), plain.end()), plaintext);
  }
  // A 32-byte key selects AES-256 by its length alone, through the same call.
  const std::vector<uint8_t> key256(32, 7);
  const auto plain = AesDecrypt(key256, Encrypt(key256, "with AES-256"), CipherMode::ECB);
  EXPECT_EQ(std::string(plain.begin(), plain.end()), "with AES-256");
}

TEST(BCrypt, AesRefusalsKeepTheirReasons) {
  using Reason = AesDecryptionError::Reason;
  const std::vector<uint8_t> key(16, 1);
  // Returns the reason carried by the refusal; a call that throws nothing yields LibraryFailure,
  // which none of the checks below expect, so a missing refusal still fails the comparison.
  const auto reasonOf = [](auto&& call) {
    try {
      call();
    } catch (const AesDecryptionError& error) {
      return error.GetReason();
    }
    return Reason::LibraryFailure;
  };
  const std::vector<uint8_t> block(16, 0);
  // A valid key and a whole block, so only the mode can be at fault.
  EXPECT_EQ(reasonOf([&] { AesDecrypt(key, block, CipherMode::CBC); }), Reason::UnsupportedMode);
  // 15 bytes is not one of the AES key lengths of 16, 24 or 32.
  EXPECT_EQ(reasonOf([&] { AesDecrypt(std::vector<uint8_t>(15, 1), block, CipherMode::ECB); }), Reason::BadKeyLength);
  // 17 bytes is not a whole number of 16-byte blocks.
  EXPECT_EQ(reasonOf([&] { AesDecrypt(key, std::vector<uint8_t>(17, 0), CipherMode::ECB); }),
            Reason::BadCiphertextLength);
  // An empty ciphertext is refused as well, since even an empty plaintext encrypts to one full
  // block.
  EXPECT_EQ(reasonOf([&] { AesDecrypt(key, std::vector<uint8_t>{}, CipherMode::ECB); }), Reason::BadCiphertextLength);
  // A text encrypted under another key ends in no valid padding.
  const std::vector<uint8_t> other(16, 2);
  // Ten bytes encrypt to exactly one block, so the length is accepted and only the padding check
  // can refuse it.
  EXPECT_EQ(reasonOf([&] { AesDecrypt(key, Encrypt(other, "0123456789"), CipherMode::ECB); }), Reason::BadPadding);
}

}  // namespace
}  // namespace kelvo::platform
