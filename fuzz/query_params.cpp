// The object interface's reader of query parameters on any text, for both
// generations that take them: parameters or an ArgumentError.
#include <optional>

#include "FuzzCheck.h"
#include "api/v2/Messages.h"
#include "api/v3/Messages.h"
#include "entry/ObjectArguments.h"

using namespace kelvo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<std::string> xml(std::in_place, fuzz::AsText(data, size));
  try {
    const auto v3 = entry::ReadInvoiceQueryParams<api::v3::QueryInvoiceDigestRequest>(xml);
    fuzz::Require(v3.has_value(), "parameters read from a text are present");
  } catch (const entry::ArgumentError&) {
  }
  try {
    const auto v2 = entry::ReadInvoiceQueryParams<api::v2::QueryInvoiceDigestRequest>(xml);
    fuzz::Require(v2.has_value(), "parameters read from a text are present");
  } catch (const entry::ArgumentError&) {
  }
  return 0;
}
