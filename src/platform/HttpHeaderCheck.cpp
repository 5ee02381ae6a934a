/*
 * Validates header names as HTTP tokens and header values as free of CR, LF and NUL, and compares
 * ASCII names without regard to case or locale.
 */
#include "platform/HttpHeaderCheck.h"

#include <algorithm>
#include <string>

namespace kelvo::platform {
namespace {

bool IsTokenCharacter(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

}  // namespace

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

std::optional<HttpFailure> CheckHeader(std::string_view name, std::string_view value) {
  const bool nameOk = !name.empty() && std::all_of(name.begin(), name.end(), IsTokenCharacter);
  // The view is built with length 3 so that NUL is among the searched characters; taken from the
  // literal alone, it would end at the NUL.
  const bool valueOk = value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
  if (nameOk && valueOk) return std::nullopt;
  // When both the name and the value are bad, the message reports the name.
  return HttpFailure{HttpFailureKind::InvalidRequest,
                     "InvalidHeader: the header \"" + std::string(name) + "\" cannot be sent: " +
                         (nameOk ? "its value contains a line break or NUL character"
                                 : "its name is not a valid HTTP header name")};
}

}  // namespace kelvo::platform
