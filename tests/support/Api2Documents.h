#pragma once
// Documents of the API 2.0 generation that the simulator accepts: an invoice
// valid against the API 2.0 data schema and a technical annulment valid
// against the API 2.0 annulment schema.
#include <string>
#include <string_view>

namespace kelvo::test {

// An invoice of 1000 HUF net and 27% VAT, issued on 2024-03-01.
std::string Api2InvoiceDocument(std::string_view number, std::string_view supplierTaxNumber,
                                std::string_view customerTaxNumber);
std::string Api2AnnulmentDocument(std::string_view invoiceNumber);

}  // namespace kelvo::test
