#pragma once
// Text forms of the simple value kinds of the message model: boolean and
// 32-bit integer. Date-times are in DateTimeText.h, decimals in Decimal.h,
// bytes in Base64.h, the XML texts of enumerations in EnumerationXmlText.h.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kelvo::api::xml {

class ValueTextError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// "true", "false", "1", "0".
bool ParseBoolean(std::string_view text);
std::string_view FormatBoolean(bool value);

// Optional sign and decimal digits within the 32-bit range.
std::int32_t ParseInt32(std::string_view text);
std::string FormatInt32(std::int32_t value);

}  // namespace kelvo::api::xml
