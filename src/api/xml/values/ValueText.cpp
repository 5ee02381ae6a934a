/*
 * Reads and writes booleans and 32-bit integers as message text. The readers match exactly,
 * without trimming, and throw ValueTextError quoting the text.
 */
#include "api/xml/values/ValueText.h"

#include <charconv>

#include "api/xml/values/PlainText.h"

namespace kelvo::api::xml {

bool ParseBoolean(std::string_view text) {
  // Only these four forms pass: "True" and " true" throw.
  if (text == "true" || text == "1") return true;
  if (text == "false" || text == "0") return false;
  throw ValueTextError(QuotedExcerpt(text) + " is not a boolean (true, false, 1, 0)");
}

std::string_view FormatBoolean(bool value) { return value ? "true" : "false"; }

std::int32_t ParseInt32(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::int32_t value = 0;
  // A '+' is stripped because from_chars rejects it; "++1" and "+-1" are refused. "-1" goes to
  // from_chars, which also refuses out-of-range values such as "2147483648".
  if (!digits.empty() && digits.front() != '+' && !(digits.size() != text.size() && digits.front() == '-')) {
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error == std::errc() && end == digits.data() + digits.size()) return value;
  }
  throw ValueTextError(QuotedExcerpt(text) + " is not a 32-bit integer");
}

std::string FormatInt32(std::int32_t value) { return std::to_string(value); }

}  // namespace kelvo::api::xml
