/*
 * Opens each BCrypt algorithm provider once per process. Each accessor keeps its handle in a
 * function-local static, so the first call opens it (C++ makes that initialisation thread-safe),
 * later calls reuse it, and the handle is never closed. If Open throws, the static stays
 * uninitialised and the next call tries again.
 */
#include "platform/windows/BCryptAlgorithm.h"

#include <stdexcept>
#include <string>

namespace kelvo::platform::windows {
namespace {

BCRYPT_ALG_HANDLE Open(const wchar_t* algorithm, const wchar_t* chainingMode) {
  BCRYPT_ALG_HANDLE handle = nullptr;
  if (!Succeeded(BCryptOpenAlgorithmProvider(&handle, algorithm, nullptr, 0))) {
    throw std::runtime_error("BCrypt: the algorithm provider cannot be opened");
  }
  // The property value is the mode string with its terminating null, hence (length + 1) wide
  // characters counted in bytes.
  if (chainingMode != nullptr &&
      !Succeeded(BCryptSetProperty(handle, BCRYPT_CHAINING_MODE,
                                   reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(chainingMode)),
                                   static_cast<ULONG>((std::wstring(chainingMode).size() + 1) * sizeof(wchar_t)),
                                   0))) {
    // The provider is closed before throwing, so a handle without its chaining mode is never kept
    // or leaked.
    BCryptCloseAlgorithmProvider(handle, 0);
    throw std::runtime_error("BCrypt: the chaining mode cannot be set");
  }
  return handle;
}

}  // namespace

BCRYPT_ALG_HANDLE Sha512Provider() {
  static const BCRYPT_ALG_HANDLE handle = Open(BCRYPT_SHA512_ALGORITHM, nullptr);
  return handle;
}

BCRYPT_ALG_HANDLE AesEcbProvider() {
  static const BCRYPT_ALG_HANDLE handle = Open(BCRYPT_AES_ALGORITHM, BCRYPT_CHAIN_MODE_ECB);
  return handle;
}

}  // namespace kelvo::platform::windows
