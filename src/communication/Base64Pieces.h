#pragma once
// The base64 text of a document's bytes, handed to a digest piece by piece,
// so that a large document is never held a second time as text. Joined, the
// pieces are exactly the text the message writer puts into the request.
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace kelvo::Communication::Common {

// 3069 bytes give 4092 base64 characters: the piece size of the digests.
inline constexpr std::size_t kBase64PieceBytes = 3069;

// Calls takePiece with the base64 text of each run of kBase64PieceBytes
// bytes, in order (nothing for no bytes).
void ForEachBase64Piece(std::span<const std::uint8_t> bytes,
                        const std::function<void(std::string_view piece)>& takePiece);

}  // namespace kelvo::Communication::Common
