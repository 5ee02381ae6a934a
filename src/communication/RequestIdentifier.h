#pragma once
// New request identifiers for hosts: every request needs one the service has
// not seen from the technical user before. An identifier is 30 characters of
// the service's pattern [+a-zA-Z0-9_]{1,30}: the UTC time to the second
// ("yyyyMMddHHmmss", so that identifiers sort by their creation and a log
// reader sees when one was made) followed by 16 random characters of
// [a-zA-Z0-9] (about 95 bits from the platform's cryptographic generator),
// so that no two processes or machines make the same one, whatever their
// clocks say.
#include <string>

#include "api/xml/values/DateTime.h"

namespace kelvo::Communication::Common {

inline constexpr std::size_t kRequestIdentifierLength = 30;

// A new identifier for the time utcNow.
std::string NewRequestIdentifier(const api::xml::DateTime& utcNow);

}  // namespace kelvo::Communication::Common
