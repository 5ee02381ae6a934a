#pragma once
// Plain text as the library reads and reports it: white space around a value
// trimmed, letter case ignored where a reading allows any case, and texts
// quoted in the messages of its errors.
#include <string>
#include <string_view>

namespace kelvo::api::xml {

// The text without the ASCII white space (space, tab, line feed, vertical
// tab, form feed, carriage return) before and after it. XML text holds no
// vertical tab or form feed, so for an XML value this is XML's white space.
std::string_view TrimWhiteSpace(std::string_view text);

// Whether a and b are the same text when ASCII letters are compared without
// regard to case ("TRUE" and "true").
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// A name in an error message: a setting's key or value, a path, an address,
// a member name, in single quotes ('loggerPath').
std::string Quoted(std::string_view name);

// A text that could not be read, in double quotes, cut after its first 80
// characters so that a huge text does not flood the message.
std::string QuotedExcerpt(std::string_view text);

}  // namespace kelvo::api::xml
