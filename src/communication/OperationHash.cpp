/*
 * Computes the SHA3-512 hex digests a submission needs by feeding the sponge an optional prefix
 * and then the base64 text of the bytes, one piece at a time. OperationHash puts the operation's
 * member name in front; ElectronicInvoiceHash uses no prefix.
 */
#include "communication/OperationHash.h"

#include <vector>

#include "communication/Base64Pieces.h"
#include "communication/HexDigestText.h"
#include "crypto/Sha3B.h"

namespace kelvo::Communication::Common {

namespace {
// Reads the characters as bytes without copying them; the span is valid only while the text lives.
std::span<const std::uint8_t> BytesOf(std::string_view text) {
  return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// The SHA3-512 hex digest text of prefix followed by the base64 text of bytes.
std::string Base64DigestText(std::string_view prefix, std::span<const std::uint8_t> bytes) {
  crypto::Sha3B sponge(512);
  sponge.BlockUpdate(BytesOf(prefix));
  // Each base64 piece is digested as it is produced, so the digest equals that of the whole joined
  // text.
  ForEachBase64Piece(bytes, [&sponge](std::string_view piece) { sponge.BlockUpdate(BytesOf(piece)); });
  // The digest buffer is sized by the sponge's own digest length.
  std::vector<std::uint8_t> digest(static_cast<std::size_t>(sponge.GetDigestLength()));
  sponge.Finish(digest.data(), 0);
  return HexDigestText(digest);
}

}  // namespace

std::string OperationHash(std::string_view memberName, std::span<const std::uint8_t> documentBytes) {
  return Base64DigestText(memberName, documentBytes);
}

std::string ElectronicInvoiceHash(std::span<const std::uint8_t> sentBytes) {
  return Base64DigestText({}, sentBytes);
}

}  // namespace kelvo::Communication::Common
