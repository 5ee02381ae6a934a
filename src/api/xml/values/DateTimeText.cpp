/*
 * Converts DateTime values to and from their XML text forms. A Cursor walks the text left to
 * right. Parse reads the fields, an optional fraction and an optional "Z" or offset into a
 * ParsedDateTime without choosing a kind. Each public reader then maps that zone to a kind:
 * ParseDateTime to UTC, local or unspecified, and the header readers to UTC, or to unspecified for
 * the local variant. The formatters share AppendDigits and AppendDateAndTime for the fixed-width
 * fields.
 */
#include "api/xml/values/DateTimeText.h"

#include <cstdint>

#include "api/xml/values/PlainText.h"

namespace kelvo::api::xml {
namespace {

// Writes value right-aligned in exactly width digits, padding with leading zeros and dropping
// digits beyond the width: (7, 2) gives "07", (2024, 2) gives "24". Expects a non-negative value
// and a width of at most 20.
void AppendDigits(std::string& out, std::int64_t value, int width) {
  char buffer[20];
  for (int i = width - 1; i >= 0; --i) {
    buffer[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out.append(buffer, static_cast<std::size_t>(width));
}

void AppendDateAndTime(std::string& out, const DateTime& value) {
  AppendDigits(out, value.Year(), 4);
  out.push_back('-');
  AppendDigits(out, value.Month(), 2);
  out.push_back('-');
  AppendDigits(out, value.Day(), 2);
  out.push_back('T');
  AppendDigits(out, value.Hour(), 2);
  out.push_back(':');
  AppendDigits(out, value.Minute(), 2);
  out.push_back(':');
  AppendDigits(out, value.Second(), 2);
}

[[noreturn]] void Refuse(std::string_view text, std::string_view what) {
  throw DateTimeFormatError(QuotedExcerpt(text) + " is not " + std::string(what));
}

class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}
  bool AtEnd() const { return at_ == text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[at_]; }
  bool Take(char c) {
    if (Peek() != c) return false;
    ++at_;
    return true;
  }
  // Exactly `count` digits.
  bool Number(int count, int& value) {
    // On a non-digit it returns false with the cursor already past the digits it read, so a failed
    // read is never retried.
    value = 0;
    for (int i = 0; i < count; ++i) {
      const char c = Peek();
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
      ++at_;
    }
    return true;
  }
  // One or more digits; the first seven are the ticks, further ones are cut off.
  bool Fraction(std::int64_t& ticks) {
    ticks = 0;
    int digits = 0;
    while (Peek() >= '0' && Peek() <= '9') {
      if (digits < 7) ticks = ticks * 10 + (Peek() - '0');
      ++digits;
      ++at_;
    }
    // Pads to seven places: ".5" gives 5, then 5000000 ticks; ".123456789" keeps 1234567.
    for (int i = digits; i < 7; ++i) ticks *= 10;
    return digits > 0;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// A parse result before a kind is chosen: the written fields, which designator followed, and the
// signed offset, which is zero unless zone is Offset.
struct ParsedDateTime {
  DateTime wallClock;  // the fields as written, unspecified kind
  enum class Zone { None, Utc, Offset } zone = Zone::None;
  std::int64_t offsetTicks = 0;
};

ParsedDateTime Parse(std::string_view text) {
  constexpr std::string_view what = "a date-time (yyyy-MM-ddTHH:mm:ss[.fffffff][Z|+hh:mm])";
  Cursor in(text);
  int year, month, day, hour, minute, second;
  if (!in.Number(4, year) || !in.Take('-') || !in.Number(2, month) || !in.Take('-') ||
      !in.Number(2, day) || !in.Take('T') || !in.Number(2, hour) || !in.Take(':') ||
      !in.Number(2, minute) || !in.Take(':') || !in.Number(2, second)) {
    Refuse(text, what);
  }
  std::int64_t fraction = 0;
  // A '.' must be followed by at least one digit: "…:05." is refused.
  if (in.Take('.') && !in.Fraction(fraction)) Refuse(text, what);
  ParsedDateTime parsed;
  if (in.Take('Z')) {
    parsed.zone = ParsedDateTime::Zone::Utc;
  } else if (in.Peek() == '+' || in.Peek() == '-') {
    const bool negative = in.Peek() == '-';
    // Consumes the sign that was just peeked.
    in.Take(in.Peek());
    int offsetHours, offsetMinutes;
    // Offsets up to 14:59 either way pass; "+15:00" and "+01:60" are refused.
    if (!in.Number(2, offsetHours) || !in.Take(':') || !in.Number(2, offsetMinutes) ||
        offsetHours > 14 || offsetMinutes > 59) {
      Refuse(text, what);
    }
    parsed.zone = ParsedDateTime::Zone::Offset;
    // "-05:30" gives minus the ticks of 5 hours plus 30 minutes.
    parsed.offsetTicks = (offsetHours * DateTime::TicksPerHour + offsetMinutes * DateTime::TicksPerMinute) *
                         (negative ? -1 : 1);
  }
  if (!in.AtEnd()) Refuse(text, what);
  // Field ranges such as month 13 or February 30 are checked only by FromParts, whose range error
  // becomes a format error here.
  try {
    parsed.wallClock =
        DateTime::FromParts(year, month, day, hour, minute, second, fraction, DateTimeKind::Unspecified);
  } catch (const DateTimeRangeError&) {
    Refuse(text, "a date-time that exists");
  }
  return parsed;
}

DateTime UtcInstant(const ParsedDateTime& parsed, std::string_view text) {
  // Subtracting the offset turns the written clock into UTC: 10:00+02:00 becomes 08:00. A value
  // near either end of the range can land before tick 0 or past MaxTicks, and is refused.
  const std::int64_t ticks = parsed.wallClock.Ticks() - parsed.offsetTicks;
  if (ticks < 0 || ticks > DateTime::MaxTicks) Refuse(text, "a date-time within the supported range");
  return DateTime(ticks, DateTimeKind::Utc);
}

}  // namespace

std::string FormatDateTime(const DateTime& value) {
  std::string out;
  // 33 is the longest form: 19 field characters, '.' with seven digits, and a six-character
  // offset.
  out.reserve(33);
  AppendDateAndTime(out, value);
  if (std::int64_t fraction = value.FractionTicks(); fraction != 0) {
    int digits = 7;
    // Drops trailing zeros: 5000000 ticks leave 5 with one digit, written ".5".
    while (fraction % 10 == 0) {
      fraction /= 10;
      --digits;
    }
    out.push_back('.');
    AppendDigits(out, fraction, digits);
  }
  switch (value.Kind()) {
    case DateTimeKind::Utc:
      out.push_back('Z');
      break;
    case DateTimeKind::Local: {
      // Division cuts the offset toward zero to whole minutes, then it is written as a sign, hours
      // and minutes: -330 minutes gives "-05:30".
      const std::int64_t offsetMinutes = value.LocalUtcOffsetTicks() / DateTime::TicksPerMinute;
      const std::int64_t magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
      out.push_back(offsetMinutes < 0 ? '-' : '+');
      AppendDigits(out, magnitude / 60, 2);
      out.push_back(':');
      AppendDigits(out, magnitude % 60, 2);
      break;
    }
    case DateTimeKind::Unspecified:
      break;
  }
  return out;
}

DateTime ParseDateTime(std::string_view text) {
  const ParsedDateTime parsed = Parse(text);
  switch (parsed.zone) {
    case ParsedDateTime::Zone::Utc:
      // A "Z" text keeps its written ticks and is only marked UTC.
      return DateTime(parsed.wallClock.Ticks(), DateTimeKind::Utc);
    case ParsedDateTime::Zone::Offset:
      // An offset text becomes the same instant in the host's local time.
      return UtcInstant(parsed, text).ToLocalTime();
    case ParsedDateTime::Zone::None:
      break;
  }
  return parsed.wallClock;
}

std::string FormatDate(const DateTime& value) {
  std::string out;
  out.reserve(10);
  AppendDigits(out, value.Year(), 4);
  out.push_back('-');
  AppendDigits(out, value.Month(), 2);
  out.push_back('-');
  AppendDigits(out, value.Day(), 2);
  return out;
}

DateTime ParseDate(std::string_view text) {
  Cursor in(text);
  int year, month, day;
  if (!in.Number(4, year) || !in.Take('-') || !in.Number(2, month) || !in.Take('-') ||
      !in.Number(2, day) || !in.AtEnd()) {
    Refuse(text, "a date (yyyy-MM-dd)");
  }
  try {
    return DateTime::FromParts(year, month, day, 0, 0, 0, 0, DateTimeKind::Unspecified);
  } catch (const DateTimeRangeError&) {
    Refuse(text, "a date that exists");
  }
}

std::string FormatHeaderTimestamp(const DateTime& value) {
  DateTime utc = value;
  if (value.Kind() != DateTimeKind::Utc) {
    try {
      // Every value that is not UTC, local or unspecified, goes through ToUniversalTime.
      utc = value.ToUniversalTime();
    } catch (const DateTimeRangeError&) {
      // A local time within hours of the range's ends (the unset value of a
      // header that came without timestamp): the nearest end, as UTC.
      utc = DateTime(value.Ticks() < DateTime::MaxTicks / 2 ? 0 : DateTime::MaxTicks, DateTimeKind::Utc);
    }
  }
  std::string out;
  out.reserve(24);
  AppendDateAndTime(out, utc);
  out.push_back('.');
  // Integer division cuts finer parts instead of rounding them.
  AppendDigits(out, utc.FractionTicks() / DateTime::TicksPerMillisecond, 3);
  out.push_back('Z');
  return out;
}

DateTime ParseHeaderTimestamp(std::string_view text) {
  const ParsedDateTime parsed = Parse(text);
  // Only an offset text is shifted; a "Z" text and one without designator both keep their written
  // ticks as UTC.
  if (parsed.zone == ParsedDateTime::Zone::Offset) return UtcInstant(parsed, text);
  return DateTime(parsed.wallClock.Ticks(), DateTimeKind::Utc);
}

DateTime ParseLocalHeaderTimestamp(std::string_view text) {
  const ParsedDateTime parsed = Parse(text);
  // A text with a designator is parsed a second time by ParseHeaderTimestamp.
  if (parsed.zone == ParsedDateTime::Zone::None) return parsed.wallClock;
  return ParseHeaderTimestamp(text);
}

}  // namespace kelvo::api::xml
