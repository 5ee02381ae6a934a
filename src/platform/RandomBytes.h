#pragma once
// Unpredictable bytes from the platform's cryptographic random generator,
// for identifiers that must not repeat across processes and machines.
// Linux: OpenSSL's RAND_bytes (platform/linux/OpenSslRandomBytes.cpp).
#include <cstdint>
#include <span>

namespace kelvo::platform {

// Fills bytes. Throws std::runtime_error when the generator cannot serve
// (never with bytes of lesser quality).
void FillRandomBytes(std::span<std::uint8_t> bytes);

}  // namespace kelvo::platform
