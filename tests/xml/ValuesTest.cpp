// Text forms of the value kinds: decimals, date-times, dates, the header
// timestamp, base64, booleans and integers.
#include <gtest/gtest.h>

#include "api/xml/values/Base64.h"
#include "api/xml/values/DateTimeText.h"
#include "api/xml/values/Decimal.h"
#include "api/xml/values/PlainText.h"
#include "api/xml/values/ValueText.h"

namespace kelvo::api::xml {
namespace {

// Trailing zeros of the fraction are kept. A leading plus sign and leading zeros go, a missing
// integer digit becomes "0", a bare trailing point disappears, and negative zero loses its sign.
// For example "007.10" becomes "7.10", and "-0.00" becomes "0.00".
TEST(Decimal, KeepsItsScaleAndNormalisesOnlyTheIntegerPart) {
  const std::pair<const char*, const char*> cases[] = {
      {"12.50", "12.50"}, {"-0.500", "-0.500"}, {"+3", "3"}, {"007.10", "7.10"}, {".5", "0.5"},
      {"5.", "5"}, {"-0", "0"}, {"-0.00", "0.00"}, {"0", "0"}, {"123456789012345678901234567890.123", "123456789012345678901234567890.123"}};
  for (const auto& [text, written] : cases) EXPECT_EQ(Decimal::Parse(text).ToString(), written) << text;
  // Rejected: empty text, a lone sign or point, exponents, commas, surrounding spaces, hex, a
  // second point, a doubled sign and NaN.
  for (const char* bad : {"", "-", ".", "1e5", "1,5", " 1", "1 ", "0x10", "1.2.3", "--1", "NaN"}) {
    EXPECT_THROW(Decimal::Parse(bad), DecimalFormatError) << bad;
  }
  // Sixty-five digits are rejected, while the 33-digit case above parses.
  EXPECT_THROW(Decimal::Parse(std::string(65, '9')), DecimalFormatError);
  // Equality compares the value only, while IdenticalTo also compares the scale, so 12.5 and 12.50
  // are equal but not identical.
  EXPECT_EQ(Decimal::Parse("12.5"), Decimal::Parse("12.50"));
  EXPECT_FALSE(Decimal::Parse("12.5").IdenticalTo(Decimal::Parse("12.50")));
  // The magnitude of INT64_MIN has no positive int64 counterpart; the test expects it written in
  // full.
  EXPECT_EQ(Decimal::FromInt64(INT64_MIN).ToString(), "-9223372036854775808");
}

TEST(DateTimeText, WritesAndReadsTheDesignatorOfItsKind) {
  // The fraction is counted in 100-nanosecond ticks, seven digits to the second: 8,900,000 ticks
  // is 0.89 s. It is written without trailing zeros, while a single tick is ".0000001".
  const DateTime utc = DateTime::FromParts(2024, 3, 4, 5, 6, 7, 8'900'000, DateTimeKind::Utc);
  EXPECT_EQ(FormatDateTime(utc), "2024-03-04T05:06:07.89Z");
  EXPECT_EQ(ParseDateTime("2024-03-04T05:06:07.89Z"), utc);
  EXPECT_EQ(FormatDateTime(DateTime::FromParts(1, 1, 1, 0, 0, 0, 1, DateTimeKind::Unspecified)),
            "0001-01-01T00:00:00.0000001");
  // Without a designator the kind is Unspecified.
  EXPECT_EQ(ParseDateTime("2024-03-04T05:06:07").Kind(), DateTimeKind::Unspecified);
  // Nine fraction digits are cut to seven, not rounded: .123456789 keeps 1,234,567 ticks.
  EXPECT_EQ(ParseDateTime("2024-03-04T05:06:07.123456789Z").FractionTicks(), 1'234'567);
  // An offset makes the kind Local. 05:06:07+02:30 is the instant 02:36:07 UTC.
  const DateTime fromOffset = ParseDateTime("2024-03-04T05:06:07+02:30");
  EXPECT_EQ(fromOffset.Kind(), DateTimeKind::Local);
  EXPECT_EQ(fromOffset.ToUniversalTime(), DateTime::FromParts(2024, 3, 4, 2, 36, 7, 0, DateTimeKind::Utc));
  // A Local value read back from its own text is the same value.
  const std::string local = FormatDateTime(fromOffset);
  EXPECT_EQ(ParseDateTime(local), fromOffset) << local;
  // Rejected: a date alone, a one-digit month, missing seconds, hour 24, an empty fraction, a
  // lower-case z, an offset without a colon, an impossible day, year zero, and midnight of year
  // one at +01:00, whose UTC instant lies before year one.
  for (const char* bad : {"2024-03-04", "2024-3-04T05:06:07", "2024-03-04T05:06", "2024-03-04T24:00:00",
                          "2024-03-04T05:06:07.", "2024-03-04T05:06:07z", "2024-03-04T05:06:07+0200",
                          "2024-02-30T00:00:00", "0000-01-01T00:00:00", "0001-01-01T00:00:00+01:00", ""}) {
    EXPECT_THROW(ParseDateTime(bad), DateTimeFormatError) << bad;
  }
}

TEST(DateTimeText, DatesAndHeaderTimestamps) {
  // The year is padded to four digits and the time of day is dropped.
  EXPECT_EQ(FormatDate(DateTime::FromParts(987, 6, 5, 23, 59, 0, 0, DateTimeKind::Utc)), "0987-06-05");
  EXPECT_EQ(ParseDate("2024-02-29"), DateTime::FromParts(2024, 2, 29, 0, 0, 0, 0, DateTimeKind::Unspecified));
  // 2023 has no leap day, and a designator, a time or a two-digit year is rejected.
  for (const char* bad : {"2023-02-29", "2024-02-29Z", "2024-02-29T00:00:00", "24-02-29"}) {
    EXPECT_THROW(ParseDate(bad), DateTimeFormatError) << bad;
  }
  // Seven microseconds past a whole second: three zeros of milliseconds.
  EXPECT_EQ(FormatHeaderTimestamp(DateTime::FromParts(2024, 1, 2, 3, 4, 5, 70, DateTimeKind::Utc)),
            "2024-01-02T03:04:05.000Z");
  EXPECT_EQ(FormatHeaderTimestamp(DateTime::FromParts(2024, 1, 2, 3, 4, 5, 9'999'999, DateTimeKind::Utc)),
            "2024-01-02T03:04:05.999Z");
  // An offset is converted to UTC: 03:04:05 at +01:00 is written 02:04:05Z.
  EXPECT_EQ(FormatHeaderTimestamp(ParseHeaderTimestamp("2024-01-02T03:04:05.678+01:00")), "2024-01-02T02:04:05.678Z");
  // A header timestamp without a zone is read as UTC.
  EXPECT_EQ(ParseHeaderTimestamp("2024-01-02T03:04:05").Kind(), DateTimeKind::Utc);
  // A Local value is written as its UTC instant, the same 10:00:00Z it was made from.
  const DateTime local = DateTime::FromParts(2024, 8, 1, 10, 0, 0, 0, DateTimeKind::Utc).ToLocalTime();
  EXPECT_EQ(FormatHeaderTimestamp(local), "2024-08-01T10:00:00.000Z");
  // The unset value of a header read without timestamp, in any time zone.
  EXPECT_NO_THROW(FormatHeaderTimestamp(DateTime()));
}

TEST(Base64, EncodesWithoutBreaksAndDecodesIgnoringWhiteSpace) {
  // Padding follows the length modulo three: one byte gives two '=', two bytes give one '=', three
  // bytes give none.
  const std::pair<std::vector<std::uint8_t>, const char*> cases[] = {
      {{}, ""}, {{'f'}, "Zg=="}, {{'f', 'o'}, "Zm8="}, {{'f', 'o', 'o'}, "Zm9v"},
      {{0xFB, 0xFF, 0xFE, 0x00}, "+//+AA=="}};
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(EncodeBase64(bytes), text);
    EXPECT_EQ(DecodeBase64(text), bytes) << text;
  }
  // White space anywhere is skipped, even between the padding signs.
  EXPECT_EQ(DecodeBase64(" Zm9v\r\n Zm8=\t"), (std::vector<std::uint8_t>{'f', 'o', 'o', 'f', 'o'}));
  EXPECT_EQ(DecodeBase64("Zg = =\n"), (std::vector<std::uint8_t>{'f'}));
  // Rejected: missing or partial padding, too much padding, data after padding, characters outside
  // the alphabet, a leading '=', and the URL-safe characters.
  for (const char* bad : {"Zg", "Zg=", "Z===", "Zg==Zg==", "Zm9v!", "=Zm9", "Zm9v-_", "Zg==x"}) {
    EXPECT_THROW(DecodeBase64(bad), Base64FormatError) << bad;
  }
  // i * 7 modulo 256 reaches every byte value within any 256 consecutive i, since 7 is odd. 769
  // bytes is 256 whole groups of three plus one byte that needs padding.
  std::vector<std::uint8_t> all(256 * 3 + 1);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i * 7);
  EXPECT_EQ(DecodeBase64(EncodeBase64(all)), all);
}

TEST(ValueText, BooleansAndIntegers) {
  // Only the exact lower-case words and the digits 1 and 0 are accepted; "True" and "01" fail.
  EXPECT_TRUE(ParseBoolean("true"));
  EXPECT_TRUE(ParseBoolean("1"));
  EXPECT_FALSE(ParseBoolean("false"));
  EXPECT_FALSE(ParseBoolean("0"));
  for (const char* bad : {"True", "yes", "", "01"}) EXPECT_THROW(ParseBoolean(bad), ValueTextError) << bad;
  // The full range is accepted, including the minimum, as are a leading plus and leading zeros;
  // one past INT32_MAX fails.
  EXPECT_EQ(ParseInt32("-2147483648"), INT32_MIN);
  EXPECT_EQ(ParseInt32("+0042"), 42);
  for (const char* bad : {"2147483648", "", "+", "+-1", "1.0", "1 ", "0x1"}) {
    EXPECT_THROW(ParseInt32(bad), ValueTextError) << bad;
  }
}

TEST(PlainText, TrimsWhiteSpaceComparesWithoutCaseAndQuotes) {
  // \r, \n, \t, space, \v and \f are trimmed from both ends, inner spaces stay, and all-blank text
  // becomes empty.
  EXPECT_EQ(TrimWhiteSpace("\r\n\t 5 \n"), "5");
  EXPECT_EQ(TrimWhiteSpace("\v\f a b \f"), "a b");
  EXPECT_EQ(TrimWhiteSpace(" \t "), "");
  EXPECT_TRUE(EqualsIgnoringCase("TRUE", "true"));
  EXPECT_FALSE(EqualsIgnoringCase("true", "tru"));
  EXPECT_FALSE(EqualsIgnoringCase("\xC3\x89", "\xC3\xA9")) << "only ASCII letters fold";
  // Quoted uses single quotes; QuotedExcerpt uses double quotes and cuts at 80 characters, so 100
  // x's become 80 with no mark of the cut.
  EXPECT_EQ(Quoted("loggerPath"), "'loggerPath'");
  EXPECT_EQ(QuotedExcerpt(std::string(100, 'x')), "\"" + std::string(80, 'x') + "\"");
}

}  // namespace
}  // namespace kelvo::api::xml
