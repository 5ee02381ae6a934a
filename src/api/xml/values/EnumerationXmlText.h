#pragma once
// An enumeration's XML text: how a member of a message enumeration is written
// in a message ("1.0" for Item10). Reading a message matches the text
// exactly, letter case included; a caller's text or a setting is read by
// EnumerationHostText.h instead.
#include <optional>
#include <string_view>

namespace kelvo::api::xml {

struct EnumInfo;

// The member whose XML text equals `text` exactly (case included), or nothing.
std::optional<int> FindEnumXmlText(const EnumInfo& info, std::string_view text);
// Throws ValueTextError naming the enumeration when no member matches.
int ParseEnumXmlText(const EnumInfo& info, std::string_view text);

}  // namespace kelvo::api::xml
