#pragma once
// Pieces of hostile XML texts: markup repeated many times, and attributes or
// namespace declarations numbered to be distinct.
#include <cstddef>
#include <string>
#include <string_view>

namespace kelvo::test {

// `piece` written `times` times.
std::string Repeated(std::string_view piece, std::size_t times);

// ` name0="v" name1="v" ...`, `count` of them: attributes, or namespace
// declarations with name "xmlns:p".
std::string NumberedAttributes(std::string_view name, std::size_t count);

}  // namespace kelvo::test
