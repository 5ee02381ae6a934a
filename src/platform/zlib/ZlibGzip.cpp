// gzip streams through zlib: deflate and inflate with the gzip wrapper
// (window bits 16 + 15). zlib is the same on every platform, so both the
// Linux and the Windows build use this adapter (the Windows one links the
// static zlib of the cross toolchain).
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <string>

#include "platform/Gzip.h"

namespace kelvo::platform {

namespace {

constexpr int kGzipWindowBits = 16 + MAX_WBITS;
constexpr int kMemoryLevel = 8;
constexpr std::size_t kChunk = 64 * 1024;
// zlib counts input in uInt; larger inputs are fed in slices.
constexpr std::size_t kMaxSlice = UINT_MAX;

void Feed(z_stream& stream, std::span<const std::uint8_t>& rest) {
  if (stream.avail_in != 0 || rest.empty()) return;
  const std::size_t slice = std::min(rest.size(), kMaxSlice);
  stream.next_in = const_cast<Bytef*>(rest.data());
  stream.avail_in = static_cast<uInt>(slice);
  rest = rest.subspan(slice);
}

std::string ZlibMessage(const z_stream& stream, int status) {
  return stream.msg != nullptr ? std::string(stream.msg) : "zlib status " + std::to_string(status);
}

}  // namespace

std::vector<std::uint8_t> GzipCompress(std::span<const std::uint8_t> bytes) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, kGzipWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    throw GzipError("The compressor cannot start (out of memory)");
  }
  std::vector<std::uint8_t> out;
  out.reserve(std::max<std::size_t>(kChunk, bytes.size() / 4));
  std::span<const std::uint8_t> rest = bytes;
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    Feed(stream, rest);
    const std::size_t done = out.size();
    out.resize(done + kChunk);
    stream.next_out = out.data() + done;
    stream.avail_out = static_cast<uInt>(kChunk);
    status = deflate(&stream, rest.empty() && stream.avail_in == 0 ? Z_FINISH : Z_NO_FLUSH);
    out.resize(done + kChunk - stream.avail_out);
    if (status == Z_STREAM_ERROR) {
      deflateEnd(&stream);
      throw GzipError("Compressing failed: " + ZlibMessage(stream, status));
    }
  }
  deflateEnd(&stream);
  return out;
}

std::vector<std::uint8_t> GzipDecompress(std::span<const std::uint8_t> compressed, std::size_t maxBytes) {
  z_stream stream{};
  if (inflateInit2(&stream, kGzipWindowBits) != Z_OK) throw GzipError("The decompressor cannot start (out of memory)");
  std::vector<std::uint8_t> out;
  std::span<const std::uint8_t> rest = compressed;
  int status = Z_OK;
  std::string failure;
  while (status == Z_OK) {
    Feed(stream, rest);
    const std::size_t done = out.size();
    // Never more room than the limit allows, plus one byte to see it passed.
    const std::size_t room = maxBytes - done < kChunk ? maxBytes - done + 1 : kChunk;
    out.resize(done + room);
    stream.next_out = out.data() + done;
    stream.avail_out = static_cast<uInt>(room);
    status = inflate(&stream, Z_NO_FLUSH);
    out.resize(done + room - stream.avail_out);
    if (out.size() > maxBytes) {
      failure = "it inflates to more than " + std::to_string(maxBytes) + " bytes";
    } else if (status == Z_BUF_ERROR || (status == Z_OK && stream.avail_in == 0 && rest.empty() &&
                                         stream.avail_out != 0)) {
      failure = "the stream is cut short";
    } else if (status != Z_OK && status != Z_STREAM_END) {
      failure = ZlibMessage(stream, status);
    }
    if (!failure.empty()) break;
  }
  if (failure.empty() && (stream.avail_in != 0 || !rest.empty())) failure = "bytes follow the end of the stream";
  inflateEnd(&stream);
  if (!failure.empty()) throw GzipError("The data is no usable gzip stream: " + failure);
  return out;
}

}  // namespace kelvo::platform
