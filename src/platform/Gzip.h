#pragma once
// gzip streams (RFC 1952) of invoice documents: submissions may send their
// documents compressed to stay under the service's request size limit, and
// invoices other issuers compressed come back compressed. One adapter on
// zlib (platform/zlib/ZlibGzip.cpp) serves the Linux and the Windows build.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace kelvo::platform {

// The bytes are not one complete gzip stream, or inflate to more than
// allowed.
class GzipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One gzip member holding bytes, compressed at the best level (the header
// carries no file name and no time, so equal bytes compress equally).
std::vector<std::uint8_t> GzipCompress(std::span<const std::uint8_t> bytes);

// The bytes one gzip member holds; throws GzipError, without ever holding
// more than maxBytes of output, when the stream is no gzip, is cut short,
// has bytes after its end, or inflates to more than maxBytes (a
// decompression bomb).
std::vector<std::uint8_t> GzipDecompress(std::span<const std::uint8_t> compressed, std::size_t maxBytes);

}  // namespace kelvo::platform
