#pragma once
// The request version of API 1.x requests, taken from the configuration key
// requestVersion: the text with every "." removed, read as a decimal whole
// number (white space around it and one leading sign allowed), 0 when it does
// not read as a 32-bit whole number. Exactly 10 selects "1.0"; every other
// number selects "1.1".
#include <cstdint>
#include <string_view>

#include "api/v1/Messages.h"

namespace kelvo::Communication {

std::int32_t ReadRequestVersionNumber(std::string_view text);

api::v1::RequestVersionType RequestVersionOf(std::int32_t number);

}  // namespace kelvo::Communication
