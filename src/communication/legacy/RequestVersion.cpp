/*
 * Reads the requestVersion configuration text as a number and maps that number to an API 1.x
 * request version. Any text that is not a whole decimal int32 once its dots are dropped and its
 * white space trimmed gives 0, and 0 maps to 1.1.
 */
#include "communication/legacy/RequestVersion.h"

#include <charconv>
#include <string>

namespace kelvo::Communication {

namespace {

constexpr std::int32_t kVersion10 = 10;

// Tab, line feed, vertical tab, form feed, carriage return and space.
bool IsWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view TrimmedOfWhiteSpace(std::string_view text) {
  while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::int32_t ReadRequestVersionNumber(std::string_view text) {
  std::string digits;
  digits.reserve(text.size());
  for (const char c : text) {
    // Dropping every dot makes "1.0" read as 10 and "1.1" as 11.
    if (c != '.') digits.push_back(c);
  }
  std::string_view number = TrimmedOfWhiteSpace(digits);
  if (!number.empty() && number.front() == '+') {
    // std::from_chars accepts a leading minus but not a plus, so one plus is stripped here.
    number.remove_prefix(1);
    if (!number.empty() && number.front() == '-') return 0;  // one sign only
  }
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (number.empty() || error != std::errc() || end != number.data() + number.size()) return 0;
  return value;
}

api::v1::RequestVersionType RequestVersionOf(std::int32_t number) {
  return number == kVersion10 ? api::v1::RequestVersionType::Item10 : api::v1::RequestVersionType::Item11;
}

}  // namespace kelvo::Communication
