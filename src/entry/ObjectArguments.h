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

// The digest request of class digestRequest holding the query parameters
// that xml gives: the XML text of an element named invoiceQueryParams (as in
// a digest request) or after the parameters' class (paramsClass), in the
// namespace of that class, read by the message reader. Throws ArgumentError
// when the text is not such an element.
std::unique_ptr<api::xml::MessageObject> ReadDigestRequestWithParams(const std::string& xml,
                                                                     const api::xml::ClassInfo& digestRequest,
                                                                     const api::xml::ClassInfo& paramsClass);

// The invoiceQueryParams of a DigestRequest (the digest request class of a
// generation) from their XML text, as ReadDigestRequestWithParams reads it.
// Missing text gives no parameters.
template <class DigestRequest>
auto ReadInvoiceQueryParams(const std::optional<std::string>& xml) -> decltype(DigestRequest::invoiceQueryParams) {
  using Params = typename decltype(DigestRequest::invoiceQueryParams)::value_type;
  if (!xml) return std::nullopt;
  auto read = ReadDigestRequestWithParams(*xml, DigestRequest::Info(), Params::Info());
  auto& request = static_cast<DigestRequest&>(*read);
  if (!request.invoiceQueryParams) {
    throw ArgumentError("The argument invoiceParams cannot be read as query parameters: no parameters were read");
  }
  return std::move(request.invoiceQueryParams);
}

}  // namespace kelvo::entry
