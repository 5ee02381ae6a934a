#pragma once
// gzip streams made and read by zlib's own gzip file functions (gzopen,
// gzwrite, gzread): the reference the library's gzip adapter is checked
// against, and the maker of decompression bombs.
#include <cstddef>
#include <string>
#include <string_view>

namespace kelvo::test {

// The gzip file zlib writes for bytes.
std::string ZlibGzip(std::string_view bytes);
// The gzip file zlib writes for count zero bytes, written in pieces (a
// small file that inflates to count bytes).
std::string ZlibGzipOfZeros(std::size_t count);
// The bytes zlib reads back from a gzip file; throws std::runtime_error when
// it is none.
std::string ZlibGunzip(std::string_view gzip);

}  // namespace kelvo::test
