#pragma once
// Arguments of the object interface that arrive as text and stand for richer
// values: a request time as date-time text, query parameters as XML text.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "api/xml/MemberTable.h"
#include "api/xml/values/DateTime.h"
#include "entry/Marshal.h"

namespace kelvo::entry {

// A date-time in the message forms ("2020-07-01T10:20:30.999Z", with an
// offset, or without a zone designator). Throws ArgumentError, naming the
// argument, when it is missing or no such text.
api::xml::DateTime ReadTimestampText(const std::optional<std::string>& text,
                                     std::string_view argumentName = "timestamp");

// Query parameters of class paramsClass from their XML text: an element
// named invoiceQueryParams (as in a digest request) or after the class, in
// the namespace of the class, read by the message reader. Throws
// ArgumentError when the text is not such an element.
std::unique_ptr<api::xml::MessageObject> ReadQueryParams(const std::string& xml,
                                                         const api::xml::ClassInfo& paramsClass);

// The invoiceQueryParams of a DigestRequest (the digest request class of a
// generation) from their XML text, as ReadQueryParams reads them. Missing
// text gives no parameters.
template <class DigestRequest>
auto ReadInvoiceQueryParams(const std::optional<std::string>& xml) -> decltype(DigestRequest::invoiceQueryParams) {
  using Params = typename decltype(DigestRequest::invoiceQueryParams)::value_type;
  if (!xml) return std::nullopt;
  auto read = ReadQueryParams(*xml, Params::Info());
  return std::move(static_cast<Params&>(*read));
}

}  // namespace kelvo::entry
