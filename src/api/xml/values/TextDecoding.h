#pragma once
// How bytes received from the service become text: an answer body and the
// decrypted data-exchange token are read by one rule. A byte-order mark at
// the start (UTF-8, UTF-16 LE or BE) decides the encoding and is removed;
// without one the bytes are UTF-8. Whatever does not decode becomes U+FFFD,
// so that an answer with one stray byte is still archived, logged and read
// rather than lost.
#include <string>
#include <string_view>

namespace kelvo::api::xml {

// The bytes as well-formed UTF-8 text, by the rule above. Never fails.
std::string DecodeResponseText(std::string_view bytes);

// The text with every byte that is not part of a well-formed UTF-8 sequence
// replaced by U+FFFD (EF BF BD).
std::string ReplaceMalformedUtf8(std::string_view text);

}  // namespace kelvo::api::xml
