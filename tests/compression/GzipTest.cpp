// The platform's gzip adapter against zlib's own gzip files: what it
// compresses zlib reads back, what zlib wrote it reads, and what is no
// usable stream (a bomb, a cut, trailing bytes, no gzip at all) fails with
// a clear message and without holding more than allowed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/Gzip.h"
#include "support/ZlibGzipFiles.h"

namespace kelvo::test {
namespace {

using ::testing::HasSubstr;
using platform::GzipCompress;
using platform::GzipDecompress;
using platform::GzipError;

std::span<const std::uint8_t> BytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}
std::string TextOf(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Texts of the sizes that matter: empty, one byte, around the adapter's
// 64 KiB chunks, and an invoice-like document of several chunks.
std::vector<std::string> Samples() {
  std::string invoice;
  for (int i = 0; invoice.size() < 300000; ++i) invoice += "<line><n>" + std::to_string(i) + "</n><d>Fő é</d></line>";
  std::string noise;
  std::uint32_t state = 12345;
  for (int i = 0; i < 70000; ++i) noise += static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
  return {"", "a", invoice.substr(0, 65535), invoice.substr(0, 65537), invoice, noise};
}

TEST(Gzip, WhatItCompressesZlibsGzipReadsBackAndWhatZlibWroteItReads) {
  for (const std::string& sample : Samples()) {
    SCOPED_TRACE(sample.size());
    const std::vector<std::uint8_t> compressed = GzipCompress(BytesOf(sample));
    ASSERT_GE(compressed.size(), 18u);
    EXPECT_EQ(compressed[0], 0x1f);  // the gzip magic: zlib's reader would pass other data through
    EXPECT_EQ(compressed[1], 0x8b);
    EXPECT_EQ(ZlibGunzip(TextOf(compressed)), sample);
    EXPECT_EQ(GzipCompress(BytesOf(sample)), compressed) << "equal bytes compress equally";

    EXPECT_EQ(TextOf(GzipDecompress(BytesOf(ZlibGzip(sample)), sample.size())), sample);
  }
}

TEST(Gzip, WhatIsNoUsableStreamFailsClearly) {
  const std::string text = Samples()[4];
  const std::string gzip = ZlibGzip(text);
  struct Row {
    const char* what;
    std::string data;
    std::size_t maxBytes;
    const char* says;
  };
  const Row rows[] = {
      {"a bomb: 64 MiB of zeros in a small file", ZlibGzipOfZeros(64u << 20), 1u << 20, "more than 1048576 bytes"},
      {"one byte over the limit", gzip, text.size() - 1, "more than"},
      {"cut short", gzip.substr(0, gzip.size() / 2), text.size(), "cut short"},
      {"the trailer cut off", gzip.substr(0, gzip.size() - 4), text.size(), "cut short"},
      {"bytes after its end", gzip + "x", text.size(), "follow the end"},
      {"no gzip", text, text.size(), "no usable gzip stream"},
      {"empty", "", text.size(), "cut short"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    try {
      GzipDecompress(BytesOf(row.data), row.maxBytes);
      ADD_FAILURE() << "no failure";
    } catch (const GzipError& failure) {
      EXPECT_THAT(failure.what(), HasSubstr(row.says));
    }
  }
}

}  // namespace
}  // namespace kelvo::test
