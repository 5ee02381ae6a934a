#include "communication/OperationHash.h"

#include <vector>

#include "communication/Base64Pieces.h"
#include "communication/HexDigestText.h"
#include "crypto/Sha3B.h"

namespace kelvo::Communication::Common {

namespace {
std::span<const std::uint8_t> BytesOf(std::string_view text) {
  return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}
}  // namespace

std::string OperationHash(std::string_view memberName, std::span<const std::uint8_t> documentBytes) {
  crypto::Sha3B sponge(512);
  sponge.BlockUpdate(BytesOf(memberName));
  ForEachBase64Piece(documentBytes, [&sponge](std::string_view piece) { sponge.BlockUpdate(BytesOf(piece)); });
  std::vector<std::uint8_t> digest(static_cast<std::size_t>(sponge.GetDigestLength()));
  sponge.Finish(digest.data(), 0);
  return HexDigestText(digest);
}

}  // namespace kelvo::Communication::Common
