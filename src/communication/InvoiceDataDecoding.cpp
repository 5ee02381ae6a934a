/*
 * Takes the invoice document out of an invoice data answer. The text is read first as an API 3.0
 * answer, then as an API 2.0 one, and the first that reads supplies the invoice bytes and the
 * compression flag. Compressed bytes are inflated with maxBytes as the limit, and plain ones are
 * checked against the same limit. The text must also contain no NUL byte before it is returned.
 */
#include "communication/InvoiceDataDecoding.h"

#include <memory>
#include <optional>
#include <vector>

#include "api/v2/Messages.h"
#include "api/v3/Messages.h"
#include "api/xml/MessageReader.h"
#include "platform/Gzip.h"

namespace kelvo::Communication::Common {

namespace {

// The invoice bytes as the answer carried them, and whether they still have to be inflated.
struct InvoiceData {
  std::vector<std::uint8_t> bytes;
  bool compressed = false;
};

// The invoice data of an answer of class Response, or nothing when the text
// is no such answer.
template <class Response>
std::optional<InvoiceData> ReadAs(std::string_view text) {
  std::unique_ptr<Response> answer;
  try {
    answer = api::xml::ReadMessage<Response>(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  const auto& result = answer->invoiceDataResult;
  // An answer that reads but carries no invoice throws instead of returning nothing, so the other
  // generation is not tried.
  if (!result || !result->invoiceData) {
    throw InvoiceDataError("The invoice data answer holds no invoice (the service found none)");
  }
  return InvoiceData{std::move(*answer->invoiceDataResult->invoiceData), result->compressedContentIndicator};
}

}  // namespace

std::string DecodeInvoiceData(std::string_view queryInvoiceDataResult, std::size_t maxBytes) {
  std::optional<InvoiceData> data = ReadAs<api::v3::QueryInvoiceDataResponse>(queryInvoiceDataResult);
  if (!data) data = ReadAs<api::v2::QueryInvoiceDataResponse>(queryInvoiceDataResult);
  if (!data) {
    throw InvoiceDataError("The text is no result string of an invoice data query (QueryInvoiceDataResponse)");
  }
  if (data->compressed) {
    try {
      // GzipDecompress enforces the maxBytes limit during inflation, so an oversized stream fails
      // before it is fully held.
      data->bytes = platform::GzipDecompress(data->bytes, maxBytes);
    } catch (const platform::GzipError& failure) {
      throw InvoiceDataError(std::string("The compressed invoice cannot be read: ") + failure.what());
    }
  } else if (data->bytes.size() > maxBytes) {
    throw InvoiceDataError("The invoice is larger than " + std::to_string(maxBytes) + " bytes");
  }
  std::string document(data->bytes.begin(), data->bytes.end());
  if (document.find('\0') != std::string::npos) {
    throw InvoiceDataError("The invoice holds a NUL byte and cannot be given as text");
  }
  return document;
}

}  // namespace kelvo::Communication::Common
