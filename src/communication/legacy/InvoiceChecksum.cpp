#include "communication/legacy/InvoiceChecksum.h"

#include <string_view>

#include "communication/Base64Pieces.h"
#include "crypto/Crc32.h"

namespace kelvo::Communication {

std::string InvoiceChecksum(std::span<const std::uint8_t> documentBytes) {
  // The base64 text is checksummed piece by piece: the checksum of A followed
  // by B is Compute(~checksum(A), B), and the checksum of nothing is 0.
  std::uint32_t checksum = 0;
  Common::ForEachBase64Piece(documentBytes, [&checksum](std::string_view piece) {
    checksum = crypto::Crc32::Compute(~checksum, piece);
  });
  return std::to_string(checksum);
}

}  // namespace kelvo::Communication
