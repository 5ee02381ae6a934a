// Random bytes from OpenSSL's generator, seeded by the operating system.
#include <openssl/rand.h>

#include <climits>
#include <stdexcept>

#include "platform/RandomBytes.h"

namespace kelvo::platform {

void FillRandomBytes(std::span<std::uint8_t> bytes) {
  if (bytes.size() > static_cast<std::size_t>(INT_MAX) ||
      RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    throw std::runtime_error("The random generator cannot give " + std::to_string(bytes.size()) + " bytes");
  }
}

}  // namespace kelvo::platform
