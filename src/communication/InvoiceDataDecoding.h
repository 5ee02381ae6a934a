#pragma once
// The invoice document an invoice data query brought back: the result
// string of QueryInvoiceDataOperation (API 3.0 or API 2.0) carries it as
// base64 in invoiceDataResult/invoiceData, gzip-compressed when
// compressedContentIndicator is true (as other issuers may have sent it).
// Hosts read inbound invoices through this.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kelvo::Communication::Common {

// The largest document a compressed invoice may inflate to; a larger one is
// refused as a decompression bomb, never held.
inline constexpr std::size_t kMaxDecodedInvoiceBytes = std::size_t{128} * 1024 * 1024;

// The result string holds no invoice document that can be given as text.
class InvoiceDataError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// The invoice document's text (its bytes as stored, normally UTF-8 XML).
// Throws InvoiceDataError when the text is no invoice data answer, has no
// invoice, or its data is no usable gzip stream within maxBytes, or holds a
// NUL byte (a C string could not carry it whole).
std::string DecodeInvoiceData(std::string_view queryInvoiceDataResult,
                              std::size_t maxBytes = kMaxDecodedInvoiceBytes);

}  // namespace kelvo::Communication::Common
