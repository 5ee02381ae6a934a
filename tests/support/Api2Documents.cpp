/*
 * Builds fixed API 2.0 invoice and annulment documents as XML strings for tests. Two local helpers
 * assemble the repeated tax-number and address blocks; only the invoice number and tax ids vary.
 * Amounts are consistent: a net of 1000 at a VAT rate of 0.27 gives 270 VAT and a gross of 1270.
 * The annulment document refers to an invoice by its number.
 */
#include "support/Api2Documents.h"

namespace kelvo::test {
namespace {

// Emits taxpayerId, vatCode and countyCode in that order, with values inserted unescaped. For
// example, TaxNumber("supplierTaxNumber", "12345676", "2", "41") gives
// <supplierTaxNumber><taxpayerId>12345676</taxpayerId><vatCode>2</vatCode><countyCode>41</countyCode></supplierTaxNumber>.
std::string TaxNumber(std::string_view element, std::string_view taxpayerId, std::string_view vatCode,
                      std::string_view countyCode) {
  return "<" + std::string(element) + "><taxpayerId>" + std::string(taxpayerId) + "</taxpayerId><vatCode>" +
         std::string(vatCode) + "</vatCode><countyCode>" + std::string(countyCode) + "</countyCode></" +
         std::string(element) + ">";
}

// Every address is a simpleAddress with the country code HU; only the postal code, city and street
// detail vary.
std::string Address(std::string_view element, std::string_view postalCode, std::string_view city,
                    std::string_view detail) {
  return "<" + std::string(element) + "><simpleAddress><countryCode>HU</countryCode><postalCode>" +
         std::string(postalCode) + "</postalCode><city>" + std::string(city) + "</city><additionalAddressDetail>" +
         std::string(detail) + "</additionalAddressDetail></simpleAddress></" + std::string(element) + ">";
}

}  // namespace

std::string Api2InvoiceDocument(std::string_view number, std::string_view supplier, std::string_view customer) {
  return "<InvoiceData xmlns=\"http://schemas.nav.gov.hu/OSA/2.0/data\"><invoiceNumber>" + std::string(number) +
         "</invoiceNumber><invoiceIssueDate>2024-03-01</invoiceIssueDate><invoiceMain><invoice><invoiceHead>"
         "<supplierInfo>" + TaxNumber("supplierTaxNumber", supplier, "2", "41") +
         "<supplierName>Elad\xC3\xB3 Kft.</supplierName>" +
         Address("supplierAddress", "1011", "Budapest", "F\xC5\x91 utca 1.") + "</supplierInfo>"
         "<customerInfo>" + TaxNumber("customerTaxNumber", customer, "1", "09") +
         "<customerName>Vev\xC5\x91 Bt.</customerName>" +
         Address("customerAddress", "4024", "Debrecen", "Piac utca 12.") + "</customerInfo>"
         "<invoiceDetail><invoiceCategory>NORMAL</invoiceCategory><invoiceDeliveryDate>2024-02-29"
         "</invoiceDeliveryDate><currencyCode>HUF</currencyCode><exchangeRate>1</exchangeRate>"
         "<paymentMethod>TRANSFER</paymentMethod><paymentDate>2024-03-15</paymentDate>"
         "<invoiceAppearance>ELECTRONIC</invoiceAppearance></invoiceDetail></invoiceHead>"
         "<invoiceSummary><summaryNormal><summaryByVatRate><vatRate><vatPercentage>0.27</vatPercentage></vatRate>"
         "<vatRateNetData><vatRateNetAmount>1000</vatRateNetAmount><vatRateNetAmountHUF>1000</vatRateNetAmountHUF>"
         "</vatRateNetData><vatRateVatData><vatRateVatAmount>270</vatRateVatAmount>"
         "<vatRateVatAmountHUF>270</vatRateVatAmountHUF></vatRateVatData></summaryByVatRate>"
         "<invoiceNetAmount>1000</invoiceNetAmount><invoiceNetAmountHUF>1000</invoiceNetAmountHUF>"
         "<invoiceVatAmount>270</invoiceVatAmount><invoiceVatAmountHUF>270</invoiceVatAmountHUF></summaryNormal>"
         "<summaryGrossData><invoiceGrossAmount>1270</invoiceGrossAmount>"
         "<invoiceGrossAmountHUF>1270</invoiceGrossAmountHUF></summaryGrossData></invoiceSummary>"
         "</invoice></invoiceMain></InvoiceData>";
}

// The annulment timestamp, 2024-03-02, falls a day after the invoice issue date used above. The
// reason text again uses UTF-8 byte escapes.
std::string Api2AnnulmentDocument(std::string_view invoiceNumber) {
  return "<InvoiceAnnulment xmlns=\"http://schemas.nav.gov.hu/OSA/2.0/annul\"><annulmentReference>" +
         std::string(invoiceNumber) +
         "</annulmentReference><annulmentTimestamp>2024-03-02T10:00:00.000Z</annulmentTimestamp>"
         "<annulmentCode>ERRATIC_DATA</annulmentCode><annulmentReason>Hib\xC3\xA1s adattartalom</annulmentReason>"
         "</InvoiceAnnulment>";
}

}  // namespace kelvo::test
