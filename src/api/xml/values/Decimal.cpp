/*
 * Holds a decimal number as a sign plus the digit strings before and after the point, so text
 * round-trips without binary rounding. TryParse normalises leading zeros and the sign of zero,
 * ToString writes the parts back, and equality ignores trailing zeros of the fraction.
 */
#include "api/xml/values/Decimal.h"

#include "api/xml/values/PlainText.h"

namespace kelvo::api::xml {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimTrailingZeros(std::string_view fraction) {
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  return fraction;
}

}  // namespace

Decimal Decimal::FromInt64(std::int64_t value) {
  Decimal result;
  if (value < 0) {
    result.negative_ = true;
    // Negate in unsigned arithmetic so that the minimum value converts too.
    result.integer_ = std::to_string(0 - static_cast<std::uint64_t>(value));
  } else {
    result.integer_ = std::to_string(value);
  }
  return result;
}

// Accepts an optional sign, digits, and an optional point with digits, where either side may be
// empty: ".5" and "5." pass, "." and "" do not. "007.50" keeps "7" and "50". More digits than
// MaxDigits in total fail. result is written only on success.
bool Decimal::TryParse(std::string_view text, Decimal& result) {
  std::size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  const std::size_t integerStart = at;
  while (at < text.size() && IsDigit(text[at])) ++at;
  std::string_view integer = text.substr(integerStart, at - integerStart);
  std::string_view fraction;
  if (at < text.size() && text[at] == '.') {
    const std::size_t fractionStart = ++at;
    while (at < text.size() && IsDigit(text[at])) ++at;
    fraction = text.substr(fractionStart, at - fractionStart);
  }
  if (at != text.size() || (integer.empty() && fraction.empty())) return false;
  while (integer.size() > 1 && integer.front() == '0') integer.remove_prefix(1);
  if (integer.empty()) integer = "0";
  if (integer.size() + fraction.size() > MaxDigits) return false;
  result.integer_.assign(integer);
  result.fraction_.assign(fraction);
  // A negative zero is stored as zero: "-0.00" clears negative_, so it equals "0".
  result.negative_ = negative && (integer != "0" || !TrimTrailingZeros(fraction).empty());
  return true;
}

Decimal Decimal::Parse(std::string_view text) {
  Decimal result;
  if (!TryParse(text, result)) {
    throw DecimalFormatError(QuotedExcerpt(text) + " is not a decimal number");
  }
  return result;
}

std::string Decimal::ToString() const {
  std::string text;
  text.reserve(integer_.size() + fraction_.size() + 2);
  if (negative_) text.push_back('-');
  text += integer_;
  // "5." has an empty fraction and is written "5"; "7.50" keeps its trailing zero.
  if (!fraction_.empty()) {
    text.push_back('.');
    text += fraction_;
  }
  return text;
}

bool operator==(const Decimal& a, const Decimal& b) {
  // "1.5" and "1.50" compare equal, though ToString keeps them apart.
  return a.negative_ == b.negative_ && a.integer_ == b.integer_ &&
         TrimTrailingZeros(a.fraction_) == TrimTrailingZeros(b.fraction_);
}

}  // namespace kelvo::api::xml
