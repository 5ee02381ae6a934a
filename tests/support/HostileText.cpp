/*
 * Builds long, repetitive pieces of text for hostile XML inputs.
 */
#include "support/HostileText.h"

namespace kelvo::test {

std::string Repeated(std::string_view piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

std::string NumberedAttributes(std::string_view name, std::size_t count) {
  std::string text;
  // For name "a" and count 2 this gives ` a0="v" a1="v"`; a count of 0 gives an empty string.
  for (std::size_t i = 0; i < count; ++i) text += " " + std::string(name) + std::to_string(i) + "=\"v\"";
  return text;
}

}  // namespace kelvo::test
