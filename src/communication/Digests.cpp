/*
 * Computes upper-case hex digests of text. SHA-512 is computed in one platform call; SHA3-512
 * comes from feeding the text to a Sha3B sponge in pieces of at most 4092 bytes.
 */
#include "communication/Digests.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "communication/HexDigestText.h"
#include "crypto/Sha3B.h"
#include "platform/Sha512.h"

namespace kelvo::Communication::Common {

namespace {
// Pieces fed to the SHA-3 sponge, read through one reused buffer.
constexpr std::size_t kDigestPieceBytes = 4092;
}  // namespace

std::string Sha512HexDigest(std::optional<std::string_view> text) {
  const platform::Sha512Digest digest = platform::Sha512(text.value_or(std::string_view()));
  return HexDigestText(digest);
}

std::string Sha3_512HexDigest(std::optional<std::string_view> text) {
  crypto::Sha3B sponge(512);
  std::vector<uint8_t> output(static_cast<std::size_t>(sponge.GetDigestLength()));
  std::array<uint8_t, kDigestPieceBytes> piece{};
  std::string_view rest = text.value_or(std::string_view());
  // Each piece is copied into the fixed buffer before BlockUpdate: 10000 bytes go in as 4092, 4092
  // and 1816. An absent or empty text feeds nothing before Finish.
  while (!rest.empty()) {
    const std::size_t count = std::min(rest.size(), piece.size());
    std::memcpy(piece.data(), rest.data(), count);
    sponge.BlockUpdate(piece.data(), 0, static_cast<int32_t>(count));
    rest.remove_prefix(count);
  }
  sponge.Finish(output.data(), 0);
  return HexDigestText(output);
}

}  // namespace kelvo::Communication::Common
