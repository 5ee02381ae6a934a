// Random bytes from the system's preferred random generator, through BCrypt.
#include <climits>
#include <stdexcept>
#include <string>

#include "platform/RandomBytes.h"
#include "platform/windows/BCryptAlgorithm.h"

namespace kelvo::platform {

void FillRandomBytes(std::span<std::uint8_t> bytes) {
  if (bytes.size() > ULONG_MAX ||
      !windows::Succeeded(BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()),
                                          BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    throw std::runtime_error("The random generator cannot give " + std::to_string(bytes.size()) + " bytes");
  }
}

}  // namespace kelvo::platform
