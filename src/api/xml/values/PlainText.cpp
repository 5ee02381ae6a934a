/*
 * Byte-level helpers for trimming, case-blind ASCII comparison and quoting texts in error
 * messages.
 */
#include "api/xml/values/PlainText.h"

#include <algorithm>

namespace kelvo::api::xml {

namespace {

constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";
constexpr std::size_t kExcerptLength = 80;

char LowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string_view TrimWhiteSpace(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string_view::npos) return {};
  // Once first is found, find_last_not_of also succeeds, so the length is at least 1.
  return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // Texts of different length are never equal. Bytes outside A–Z compare as they are, so non-ASCII
  // letters must match exactly.
  return std::ranges::equal(a, b, [](char x, char y) { return LowerCase(x) == LowerCase(y); });
}

std::string Quoted(std::string_view name) { return "'" + std::string(name) + "'"; }

std::string QuotedExcerpt(std::string_view text) {
  // Cuts after 80 bytes, not characters.
  return "\"" + std::string(text.substr(0, kExcerptLength)) + "\"";
}

}  // namespace kelvo::api::xml
