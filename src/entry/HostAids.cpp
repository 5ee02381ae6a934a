// What the library offers hosts beside the operations: new request
// identifiers (KelvoNewRequestId) and the invoice document of an invoice
// data query's result (KelvoDecodeInvoiceData).
#include "Kelvo/Communication.h"
#include "communication/InvoiceDataDecoding.h"
#include "communication/RequestIdentifier.h"
#include "entry/Containment.h"
#include "entry/Marshal.h"

extern "C" {

KELVO_EXPORT char* KELVO_CALL KelvoNewRequestId(void) {
  return kelvo::entry::Contained<char*>(
      nullptr,
      [] {
        return kelvo::entry::ToResultString(
            kelvo::Communication::Common::NewRequestIdentifier(kelvo::api::xml::DateTime::UtcNow()));
      },
      kelvo::entry::RememberFailure);
}

KELVO_EXPORT char* KELVO_CALL KelvoDecodeInvoiceData(const char* queryInvoiceDataResult) {
  return kelvo::entry::Contained<char*>(
      nullptr,
      [&] {
        const auto result = kelvo::entry::ReadString(queryInvoiceDataResult, "queryInvoiceDataResult");
        if (!result) throw kelvo::entry::ArgumentError("The argument queryInvoiceDataResult is missing");
        return kelvo::entry::ToResultString(kelvo::Communication::Common::DecodeInvoiceData(*result));
      },
      kelvo::entry::RememberFailure);
}

}  // extern "C"
