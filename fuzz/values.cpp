// The value parsers on any text: each refuses with its own error or gives a
// value whose text form reads back to the same text form.
#include <functional>

#include "FuzzCheck.h"
#include "api/v3/Messages.h"
#include "api/xml/values/Base64.h"
#include "api/xml/values/DateTimeText.h"
#include "api/xml/values/Decimal.h"
#include "api/xml/values/EnumerationHostText.h"
#include "api/xml/values/EnumerationXmlText.h"
#include "api/xml/values/PlainText.h"
#include "api/xml/values/ValueText.h"

using namespace kelvo;
namespace xml = api::xml;

namespace {

// Parse, format, parse, format: the two formatted texts are equal.
void RoundTrip(std::string_view text, const std::function<std::string(std::string_view)>& canonical,
               std::string_view kind) {
  std::string once;
  try {
    // Any std::exception from parsing or formatting the input counts as a refusal, whatever its
    // type.
    once = canonical(text);
  } catch (const std::exception&) {
    return;  // refused: fine, as long as nothing else happens
  }
  std::string twice;
  try {
    // The text form must itself parse; if it throws, the run aborts showing that text and the
    // error.
    twice = canonical(once);
  } catch (const std::exception& error) {
    fuzz::Require(false, kind, "its own text form is refused: " + once + ": " + error.what());
  }
  // The input need not equal its text form; only the text form must come back unchanged, a fixed
  // point.
  fuzz::Require(once == twice, kind, once + " became " + twice);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An empty input has no selector byte, so nothing is tested.
  if (size == 0) return 0;
  const std::string_view text = fuzz::AsText(data + 1, size - 1);
  // The first byte picks the parser and the rest is the text: 0x0A is 10, 10 % 9 is 1, the
  // date-time case; a remainder of 8 goes to the trim case.
  switch (data[0] % 9) {
    case 0:
      RoundTrip(text, [](std::string_view t) { return xml::Decimal::Parse(t).ToString(); }, "decimal");
      break;
    case 1:
      RoundTrip(text, [](std::string_view t) { return xml::FormatDateTime(xml::ParseDateTime(t)); }, "date-time");
      break;
    case 2:
      RoundTrip(text, [](std::string_view t) { return xml::FormatDate(xml::ParseDate(t)); }, "date");
      break;
    case 3:
      RoundTrip(text, [](std::string_view t) { return xml::FormatHeaderTimestamp(xml::ParseHeaderTimestamp(t)); },
                "header timestamp");
      break;
    case 4:
      RoundTrip(text, [](std::string_view t) { return xml::EncodeBase64(xml::DecodeBase64(t)); }, "base64");
      break;
    case 5:
      RoundTrip(text, [](std::string_view t) { return std::string(xml::FormatBoolean(xml::ParseBoolean(t))); },
                "boolean");
      break;
    case 6:
      RoundTrip(text, [](std::string_view t) { return xml::FormatInt32(xml::ParseInt32(t)); }, "32-bit integer");
      break;
    case 7: {
      const xml::EnumInfo& info = XmlEnumInfo(api::v3::InvoiceDirectionType{});
      // The enumeration parser's result indexes info.members, and that member's name is taken as
      // the text form.
      RoundTrip(text, [&](std::string_view t) { return std::string(info.members[ParseEnumerationText(t, info)].name); },
                "enumeration host text");
      break;
    }
    default:
      // For trimming the property is idempotence: trimming an already trimmed text changes
      // nothing.
      RoundTrip(text, [](std::string_view t) { return std::string(xml::TrimWhiteSpace(t)); }, "trim");
      break;
  }
  return 0;
}
