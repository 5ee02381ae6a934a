#pragma once
// The invoice checksum of API 1.x submissions: the standard CRC-32 (Crc32
// with its default polynomial and seed) of the base64 text of a document's
// UTF-8 bytes, taken one ASCII byte per character, written as an unsigned
// decimal number (1 to 10 digits, no sign, no leading zeros). For the
// document text abc the base64 text is YWJj and the checksum 1497598152.
#include <cstdint>
#include <span>
#include <string>

namespace kelvo::Communication {

std::string InvoiceChecksum(std::span<const std::uint8_t> documentBytes);

}  // namespace kelvo::Communication
