// gzip in the Windows build: not available yet. Windows has no gzip
// interface of its own and the cross toolchain here has no zlib; until an
// adapter comes (zlib built for the target, or an inflate of our own), a
// compressed submission (compressContent=true) and the decoding of a
// compressed invoice fail with this clear error, and nothing is sent.
#include "platform/Gzip.h"

namespace kelvo::platform {

namespace {
[[noreturn]] void Unavailable() {
  throw GzipError("gzip is not available in the Windows build of the library yet (compressContent must stay false)");
}
}  // namespace

std::vector<std::uint8_t> GzipCompress(std::span<const std::uint8_t> /*bytes*/) { Unavailable(); }

std::vector<std::uint8_t> GzipDecompress(std::span<const std::uint8_t> /*compressed*/, std::size_t /*maxBytes*/) {
  Unavailable();
}

}  // namespace kelvo::platform
