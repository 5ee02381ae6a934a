// SHA-512 through BCrypt.
#include <climits>
#include <stdexcept>

#include "platform/Sha512.h"
#include "platform/windows/BCryptAlgorithm.h"

namespace kelvo::platform {

Sha512Digest Sha512(std::span<const uint8_t> data) {
  using windows::Succeeded;
  BCRYPT_HASH_HANDLE hash = nullptr;
  // A null buffer and zero length leave the hash object's memory to BCrypt.
  if (!Succeeded(BCryptCreateHash(windows::Sha512Provider(), &hash, nullptr, 0, nullptr, 0, 0))) {
    throw std::runtime_error("SHA-512: the BCrypt digest cannot be created");
  }
  bool ok = true;
  // BCrypt takes lengths as ULONG: a larger input goes in several pieces.
  for (std::span<const uint8_t> rest = data; ok && !rest.empty();) {
    // Each piece is at most ULONG_MAX bytes. The loop stops at the first failure with ok false.
    const std::size_t piece = std::min<std::size_t>(rest.size(), ULONG_MAX);
    ok = Succeeded(BCryptHashData(hash, const_cast<PUCHAR>(rest.data()), static_cast<ULONG>(piece), 0));
    rest = rest.subspan(piece);
  }
  Sha512Digest digest{};
  // Short-circuit: the hash is finished only if all the data was accepted.
  ok = ok && Succeeded(BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0));
  // The handle is destroyed before any throw, so it is released on every path.
  BCryptDestroyHash(hash);
  if (!ok) throw std::runtime_error("SHA-512: the BCrypt digest failed");
  return digest;
}

}  // namespace kelvo::platform
