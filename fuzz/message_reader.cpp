// The message reader and writer on any text: a text that reads as a message
// class is written, read and written again to the same text.
#include <array>
#include <memory>

#include "FuzzCheck.h"
#include "api/v2/Messages.h"
#include "api/v3/Messages.h"
#include "api/xml/MessageReader.h"
#include "api/xml/MessageWriter.h"
#include "api/xml/XmlText.h"

namespace {

using namespace kelvo;
namespace v3 = api::v3;
namespace v2 = api::v2;

constexpr std::array<api::xml::ClassInfoFn, 30> kRootClasses = {
    &v3::TokenExchangeRequest::Info, &v3::ManageInvoiceRequest::Info, &v3::ManageAnnulmentRequest::Info,
    &v3::QueryTransactionStatusRequest::Info, &v3::QueryTransactionListRequest::Info,
    &v3::QueryTaxpayerRequest::Info, &v3::QueryInvoiceDataRequest::Info, &v3::QueryInvoiceCheckRequest::Info,
    &v3::QueryInvoiceDigestRequest::Info, &v3::QueryInvoiceChainDigestRequest::Info,
    &v3::TokenExchangeResponse::Info, &v3::ManageInvoiceResponse::Info, &v3::ManageAnnulmentResponse::Info,
    &v3::QueryTransactionStatusResponse::Info, &v3::QueryTransactionListResponse::Info,
    &v3::QueryTaxpayerResponse::Info, &v3::QueryInvoiceDataResponse::Info, &v3::QueryInvoiceCheckResponse::Info,
    &v3::QueryInvoiceDigestResponse::Info, &v3::QueryInvoiceChainDigestResponse::Info,
    &v3::GeneralErrorResponse::Info, &v3::GeneralExceptionResponse::Info,
    &v2::TokenExchangeRequest::Info, &v2::ManageInvoiceRequest::Info, &v2::QueryTransactionStatusRequest::Info,
    &v2::QueryInvoiceDigestRequest::Info, &v2::QueryTaxpayerResponse::Info, &v2::QueryInvoiceDigestResponse::Info,
    &v2::GeneralErrorResponse::Info, &v2::TokenExchangeResponse::Info,
};

// The local name of the first element of the text (after the prolog), the
// cheap way: the reader checks the name and namespace itself.
std::string_view RootName(std::string_view text) {
  std::size_t at = 0;
  while ((at = text.find('<', at)) != std::string_view::npos) {
    if (at + 1 < text.size() && text[at + 1] != '?' && text[at + 1] != '!') break;
    ++at;
  }
  if (at == std::string_view::npos) return {};
  const std::size_t end = text.find_first_of(" \t\r\n/>", at + 1);
  std::string_view name = text.substr(at + 1, end == std::string_view::npos ? std::string_view::npos : end - at - 1);
  if (const std::size_t colon = name.find(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::AsText(data, size);
  const std::string_view root = RootName(text);
  for (const api::xml::ClassInfoFn info : kRootClasses) {
    const api::xml::ClassInfo& cls = info();
    if (cls.name != root) continue;
    std::unique_ptr<api::xml::MessageObject> message;
    try {
      message = api::xml::ReadMessage(text, cls);
    } catch (const api::xml::MessageReadError&) {
      continue;  // another generation's class of the same name may read it
    }
    std::string written;
    try {
      written = api::xml::WriteMessage(*message);
    } catch (const api::xml::MessageWriteError&) {
      return 0;  // a value that XML cannot carry (a control character) is refused when written
    } catch (const api::xml::XmlCharacterError&) {
      return 0;
    }
    std::unique_ptr<api::xml::MessageObject> again;
    try {
      again = api::xml::ReadMessage(written, cls);
    } catch (const std::exception& error) {
      fuzz::Require(false, "what the writer wrote reads again", std::string(error.what()) + "\n" + written);
    }
    fuzz::Require(api::xml::WriteMessage(*again) == written, "read, write, read, write gives the same text",
                  written);
    return 0;
  }
  return 0;
}
