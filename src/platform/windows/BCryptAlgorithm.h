#pragma once
// Process-wide BCrypt algorithm providers, opened once and kept for the
// life of the process (a provider handle may be shared by any number of
// threads; opening one per call would cost more than a small digest).
#include "platform/windows/WindowsHeaders.h"

#include <bcrypt.h>

namespace kelvo::platform::windows {

// Throws std::runtime_error when BCrypt cannot open the provider.
BCRYPT_ALG_HANDLE Sha512Provider();
// AES in ECB mode.
BCRYPT_ALG_HANDLE AesEcbProvider();

inline bool Succeeded(NTSTATUS status) { return status >= 0; }

}  // namespace kelvo::platform::windows
