/*
 * Checks ParseEnumerationText, which turns an enumeration's text into its value, both where a
 * member's value is its position in the name list and where a separate value list is given. Each
 * check names the enumeration so that refusals can be traced to it.
 */
#include "api/xml/values/EnumerationHostText.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace kelvo::test {
namespace {

using api::xml::EnumerationTextError;
using api::xml::ParseEnumerationText;

// Position in this list is the value: "LOCAL_SOFTWARE" is 0 and "ONLINE_SERVICE" is 1.
constexpr std::array<std::string_view, 2> kSoftwareOperation = {"LOCAL_SOFTWARE", "ONLINE_SERVICE"};

TEST(EnumerationText, SelectsByExactNameOrDecimalValue) {
  struct Case {
    std::string_view text;
    std::optional<int> selected;  // nothing: the text is refused
  };
  // Surrounding whitespace is trimmed, names match only in exact case, and a decimal may have one
  // plus sign and leading zeros. Values past the last index, signs other than a single plus,
  // fractions, hex, inner spaces and numbers too large for an int are refused.
  const Case cases[] = {
      {"LOCAL_SOFTWARE", 0},   {"ONLINE_SERVICE", 1},    {"  ONLINE_SERVICE\t\r\n", 1},
      {"0", 0},                {" 1 ", 1},               {"+1", 1},
      {"01", 1},               {"local_software", {}},   {"Online_Service", {}},
      {"", {}},                {"   ", {}},               {"ONLINE SERVICE", {}},
      {"ONLINE_SERVICEX", {}}, {"2", {}},                {"-1", {}},
      {"1.0", {}},             {"0x1", {}},              {"1 1", {}},
      {"+-1", {}},             {"99999999999999999999", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("text \"" + std::string(c.text) + "\"");
    if (c.selected) {
      EXPECT_EQ(ParseEnumerationText(c.text, kSoftwareOperation, "SoftwareOperationType"),
                *c.selected);
    } else {
      EXPECT_THROW(ParseEnumerationText(c.text, kSoftwareOperation, "SoftwareOperationType"),
                   EnumerationTextError);
    }
  }
}

// The error message must quote the refused text and name the enumeration, so a bad value in a
// document can be traced.
TEST(EnumerationText, ErrorNamesTheTextAndTheEnumeration) {
  try {
    ParseEnumerationText("local_software", kSoftwareOperation, "SoftwareOperationType");
    FAIL() << "no error";
  } catch (const EnumerationTextError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("\"local_software\""), std::string::npos) << message;
    EXPECT_NE(message.find("SoftwareOperationType"), std::string::npos) << message;
  }
}

TEST(EnumerationText, MembersWithOwnValuesAreSelectedByThoseValues) {
  constexpr std::array<std::string_view, 3> names = {"CBC", "ECB", "CTS"};
  constexpr std::array<int, 3> values = {1, 2, 5};
  // A name selects the value at its own index: "ECB" is index 1, and values[1] is 2.
  EXPECT_EQ(ParseEnumerationText("ECB", names, values, "CipherMode"), 2);
  EXPECT_EQ(ParseEnumerationText("5", names, values, "CipherMode"), 5);
  // Decimal text must equal a listed value, not an index: 0 is a valid index but not a value, and
  // 3 falls between the listed 2 and 5.
  EXPECT_THROW(ParseEnumerationText("0", names, values, "CipherMode"), EnumerationTextError);
  EXPECT_THROW(ParseEnumerationText("3", names, values, "CipherMode"), EnumerationTextError);
}

}  // namespace
}  // namespace kelvo::test
