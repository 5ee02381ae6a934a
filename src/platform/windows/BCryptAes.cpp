// AES-ECB decryption through BCrypt. The blocks are decrypted without
// BCrypt's padding removal and the PKCS#7 padding is checked here, so that a
// wrong key is reported as BadPadding exactly as on every other platform.
#include <climits>
#include <optional>
#include <string>

#include "platform/AesDecryption.h"
#include "platform/windows/BCryptAlgorithm.h"

namespace kelvo::platform {
namespace {

// The AES block size in bytes. It bounds the ciphertext length (whole blocks) and the largest
// valid PKCS#7 pad value.
constexpr std::size_t kBlockBytes = 16;

// Text of a mode for the unsupported-mode message; "unknown" covers a value outside the
// enumeration.
const char* ModeName(CipherMode mode) {
  switch (mode) {
    case CipherMode::CBC: return "CBC";
    case CipherMode::ECB: return "ECB";
    case CipherMode::OFB: return "OFB";
    case CipherMode::CFB: return "CFB";
    case CipherMode::CTS: return "CTS";
  }
  return "unknown";
}

// Wipes a plaintext that is not handed out (it may hold part of a token).
void Discard(std::vector<uint8_t>& plaintext) {
  SecureZeroMemory(plaintext.data(), plaintext.size());
  plaintext.clear();
}

// The length of the text before a valid PKCS#7 padding, or nothing.
std::optional<std::size_t> UnpaddedLength(const std::vector<uint8_t>& plaintext) {
  // Called only after at least one 16-byte block was decrypted, so back() exists and size - pad
  // cannot underflow. Example: a plaintext ending in 03 03 03 gives size - 3; a last byte of 0 or
  // above 16 is refused.
  const uint8_t pad = plaintext.back();
  if (pad == 0 || pad > kBlockBytes) return std::nullopt;
  for (std::size_t i = plaintext.size() - pad; i < plaintext.size(); ++i) {
    if (plaintext[i] != pad) return std::nullopt;
  }
  return plaintext.size() - pad;
}

}  // namespace

std::vector<uint8_t> AesDecrypt(std::span<const uint8_t> key, std::span<const uint8_t> ciphertext,
                                CipherMode mode) {
  using Reason = AesDecryptionError::Reason;
  using windows::Succeeded;
  if (mode != CipherMode::ECB) {
    throw AesDecryptionError(Reason::UnsupportedMode,
                             std::string("AES cipher mode ") + ModeName(mode) +
                                 " is not supported for the exchange token (only ECB)");
  }
  // Only the AES-128, AES-192 and AES-256 key sizes are accepted.
  if (key.size() != 16 && key.size() != 24 && key.size() != 32) {
    throw AesDecryptionError(Reason::BadKeyLength, "AES key of " + std::to_string(key.size()) +
                                                       " bytes: the key must have 16, 24 or 32 bytes");
  }
  // The upper bound keeps the ULONG casts for BCrypt exact. Example: 32 bytes passes, while 0 or
  // 20 bytes is refused.
  if (ciphertext.empty() || ciphertext.size() % kBlockBytes != 0 || ciphertext.size() > ULONG_MAX - kBlockBytes) {
    throw AesDecryptionError(Reason::BadCiphertextLength,
                             "AES ciphertext of " + std::to_string(ciphertext.size()) +
                                 " bytes is not a whole, non-zero number of 16-byte blocks");
  }
  BCRYPT_KEY_HANDLE keyHandle = nullptr;
  // The key bytes are passed directly, with no key object buffer. BCrypt's signature takes a
  // non-const pointer, hence the const_cast.
  if (!Succeeded(BCryptGenerateSymmetricKey(windows::AesEcbProvider(), &keyHandle, nullptr, 0,
                                            const_cast<PUCHAR>(key.data()), static_cast<ULONG>(key.size()), 0))) {
    throw AesDecryptionError(Reason::LibraryFailure, "AES: the BCrypt key cannot be created");
  }
  std::vector<uint8_t> plaintext(ciphertext.size());
  ULONG written = 0;
  // There is no IV and the flags are 0, so BCrypt strips no padding and the plaintext is exactly
  // as long as the ciphertext.
  const NTSTATUS status =
      BCryptDecrypt(keyHandle, const_cast<PUCHAR>(ciphertext.data()), static_cast<ULONG>(ciphertext.size()), nullptr,
                    nullptr, 0, plaintext.data(), static_cast<ULONG>(plaintext.size()), &written, 0);
  // The key is destroyed before the status is checked, so it is released on the failure path and
  // the success path alike.
  BCryptDestroyKey(keyHandle);
  if (!Succeeded(status) || written != plaintext.size()) {
    Discard(plaintext);
    throw AesDecryptionError(Reason::LibraryFailure, "AES: the BCrypt decryption failed");
  }
  const std::optional<std::size_t> length = UnpaddedLength(plaintext);
  if (!length) {
    Discard(plaintext);
    throw AesDecryptionError(Reason::BadPadding,
                             "AES: the decrypted exchange token has no valid PKCS#7 padding "
                             "(wrong exchange key?)");
  }
  // The padding bytes are wiped before shrinking, because resize leaves them inside the vector's
  // capacity.
  SecureZeroMemory(plaintext.data() + *length, plaintext.size() - *length);
  plaintext.resize(*length);
  return plaintext;
}

}  // namespace kelvo::platform
