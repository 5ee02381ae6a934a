#pragma once
// The two digests of the request envelope as hex digest texts: SHA-512 (the
// password digest, and the API 1.x request signature) and SHA3-512 (the API
// 3.0 and 2.0 request signatures). Both digest the UTF-8 text; an absent text
// digests like the empty text.
#include <optional>
#include <string>
#include <string_view>

namespace kelvo::Communication::Common {

// 128 upper-case hex digits of the SHA-512 digest, computed by the platform.
std::string Sha512HexDigest(std::optional<std::string_view> text);

// 128 upper-case hex digits of the SHA3-512 digest, computed with Sha3B, the
// text fed in pieces of 4092 bytes through one reused buffer.
std::string Sha3_512HexDigest(std::optional<std::string_view> text);

}  // namespace kelvo::Communication::Common
