/*
 * Turns a caller's text into an enumeration member value. Names are tried first, exactly and
 * case-sensitively after trimming; then a whole decimal number that equals one of the values is
 * accepted. The name-only and EnumInfo overloads give member i the value i and call the span
 * overload.
 */
#include "api/xml/values/EnumerationHostText.h"

#include <charconv>
#include <optional>
#include <vector>

#include "api/xml/values/PlainText.h"

namespace kelvo::api::xml {

namespace {

// A whole decimal number with an optional sign, or nothing.
std::optional<int> DecimalValue(std::string_view text) {
  // from_chars takes no '+', so it is stripped here; "+-1" is refused rather than read as -1.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') {
      return std::nullopt;
    }
  }
  if (text.empty()) {
    return std::nullopt;
  }
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars fails outside the int range and stops at '.', 'x' or inner space, which the end
  // check then refuses: "1.0", "0x1".
  if (ec != std::errc() || ptr != end) {
    return std::nullopt;
  }
  return value;
}

[[noreturn]] void NoMember(std::string_view text, std::string_view enumName) {
  throw EnumerationTextError(QuotedExcerpt(text) + " is no member of the enumeration " +
                             std::string(enumName));
}

}  // namespace

int ParseEnumerationText(std::string_view text, std::span<const std::string_view> memberNames,
                         std::span<const int> memberValues, std::string_view enumName) {
  // Thrown as std::invalid_argument, not EnumerationTextError, before any lookup.
  if (memberValues.size() != memberNames.size()) {
    throw std::invalid_argument("enumeration " + std::string(enumName) +
                                ": member names and values differ in number");
  }
  const std::string_view candidate = TrimWhiteSpace(text);
  for (std::size_t i = 0; i < memberNames.size(); ++i) {
    // Names are checked before values, so a member named "1" would be chosen over the member whose
    // value is 1.
    if (memberNames[i] == candidate) {
      return memberValues[i];
    }
  }
  if (const std::optional<int> value = DecimalValue(candidate)) {
    for (const int memberValue : memberValues) {
      if (memberValue == *value) {
        return memberValue;
      }
    }
  }
  // The message quotes the text untrimmed.
  NoMember(text, enumName);
}

int ParseEnumerationText(std::string_view text, std::span<const std::string_view> memberNames,
                         std::string_view enumName) {
  std::vector<int> values(memberNames.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = static_cast<int>(i);
  }
  return ParseEnumerationText(text, memberNames, values, enumName);
}

int ParseEnumerationText(std::string_view text, const EnumInfo& info) {
  std::vector<std::string_view> names;
  names.reserve(info.members.size());
  for (const EnumMember& member : info.members) {
    names.push_back(member.name);
  }
  return ParseEnumerationText(text, names, info.name);
}

}  // namespace kelvo::api::xml
