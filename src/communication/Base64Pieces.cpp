/*
 * Streams the base64 text of a byte span to a callback piece by piece, reusing one buffer.
 */
#include "communication/Base64Pieces.h"

#include <algorithm>
#include <string>

#include "api/xml/values/Base64.h"

namespace kelvo::Communication::Common {

void ForEachBase64Piece(std::span<const std::uint8_t> bytes,
                        const std::function<void(std::string_view piece)>& takePiece) {
  std::string piece;
  piece.reserve(api::xml::Base64Length(kBase64PieceBytes));
  for (std::size_t offset = 0; offset < bytes.size(); offset += kBase64PieceBytes) {
    piece.clear();
    // The last run takes only what remains: 7000 bytes give runs of 3069, 3069 and 862.
    api::xml::AppendBase64(piece, bytes.subspan(offset, std::min(kBase64PieceBytes, bytes.size() - offset)));
    takePiece(piece);
  }
}

}  // namespace kelvo::Communication::Common
