/*
 * Turns an enumeration text into a member by passing the member names of the enumeration's table
 * to the shared parser, which names the enumeration in its errors.
 */
#include "communication/EnumerationTexts.h"

namespace kelvo::Communication::Common::detail {

int ParseMemberText(std::string_view text, const api::xml::EnumInfo& info) {
  std::vector<std::string_view> names;
  // The names keep the order of the member table, one per member.
  names.reserve(info.members.size());
  for (const api::xml::EnumMember& member : info.members) {
    names.push_back(member.name);
  }
  return api::xml::ParseEnumerationText(text, names, info.name);
}

}  // namespace kelvo::Communication::Common::detail
