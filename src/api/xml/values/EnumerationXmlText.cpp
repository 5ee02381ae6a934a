/*
 * Maps a message's text to a member index by comparing it exactly with each member's xmlText in
 * member order, so the first of two equal texts wins. ParseEnumXmlText turns no match into a
 * ValueTextError that names the enumeration.
 */
#include "api/xml/values/EnumerationXmlText.h"

#include <string>

#include "api/xml/MemberTable.h"
#include "api/xml/values/PlainText.h"
#include "api/xml/values/ValueText.h"

namespace kelvo::api::xml {

std::optional<int> FindEnumXmlText(const EnumInfo& info, std::string_view text) {
  for (std::size_t i = 0; i < info.members.size(); ++i) {
    if (info.members[i].xmlText == text) return static_cast<int>(i);
  }
  return std::nullopt;
}

int ParseEnumXmlText(const EnumInfo& info, std::string_view text) {
  if (const auto index = FindEnumXmlText(info, text)) return *index;
  throw ValueTextError(QuotedExcerpt(text) + " is not a value of " + std::string(info.name));
}

}  // namespace kelvo::api::xml
