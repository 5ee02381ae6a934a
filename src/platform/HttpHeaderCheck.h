#pragma once
// Checks every HTTP transport makes on a request's headers before anything is
// sent.
#include <optional>
#include <string_view>

#include "platform/HttpTransport.h"

namespace kelvo::platform {

// ASCII letters compared without regard to case (header names).
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// A header that would change the request's framing on the wire (line breaks
// in a value, a name that is no HTTP token) is refused before anything is
// sent: the InvalidRequest failure that says so, or nothing for a sound one.
std::optional<HttpFailure> CheckHeader(std::string_view name, std::string_view value);

}  // namespace kelvo::platform
