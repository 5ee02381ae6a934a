/*
 * Builds fixed XML documents for the API 3.0 communicator tests: an invoice whose number and two
 * tax numbers come from the caller, and an annulment that points at an invoice number. All other
 * content is literal text with fixed dates, parties and amounts. Each function joins string pieces
 * and escapes nothing, so callers must pass values without XML special characters.
 */
#include "v3communicator/V3TestSupport.h"

namespace kelvo::test {

// The invoice has one line and one VAT rate. Net 1000 at vatPercentage 0.27 gives VAT 270 and
// gross 1270. The line, the per-rate summary and the invoice totals all repeat these three
// figures. Each HUF amount equals its own-currency amount because exchangeRate is 1.
std::string InvoiceDocument(std::string_view number, std::string_view supplier, std::string_view customer) {
  // The head opens InvoiceData, invoiceMain and invoice, which the return statement closes, and
  // ends after invoiceHead. The supplier tax number goes into the supplier's base:taxpayerId and
  // the customer tax number into the customer's, each beside a fixed vatCode and countyCode. The
  // base: prefix is bound on the root element.
  const std::string head =
      "<InvoiceData xmlns=\"http://schemas.nav.gov.hu/OSA/3.0/data\" "
      "xmlns:base=\"http://schemas.nav.gov.hu/OSA/3.0/base\">"
      "<invoiceNumber>" + std::string(number) + "</invoiceNumber><invoiceIssueDate>2024-03-15</invoiceIssueDate>"
      "<completenessIndicator>false</completenessIndicator><invoiceMain><invoice><invoiceHead>"
      "<supplierInfo><supplierTaxNumber><base:taxpayerId>" + std::string(supplier) +
      "</base:taxpayerId><base:vatCode>2</base:vatCode><base:countyCode>41</base:countyCode></supplierTaxNumber>"
      "<supplierName>Eladó Kft.</supplierName><supplierAddress><base:simpleAddress>"
      "<base:countryCode>HU</base:countryCode><base:postalCode>1011</base:postalCode><base:city>Budapest</base:city>"
      "<base:additionalAddressDetail>Fő utca 1.</base:additionalAddressDetail></base:simpleAddress>"
      "</supplierAddress></supplierInfo>"
      "<customerInfo><customerVatStatus>DOMESTIC</customerVatStatus><customerVatData><customerTaxNumber>"
      "<base:taxpayerId>" + std::string(customer) +
      "</base:taxpayerId><base:vatCode>1</base:vatCode><base:countyCode>09</base:countyCode></customerTaxNumber>"
      "</customerVatData><customerName>Vevő Bt.</customerName><customerAddress><base:simpleAddress>"
      "<base:countryCode>HU</base:countryCode><base:postalCode>4024</base:postalCode><base:city>Debrecen</base:city>"
      "<base:additionalAddressDetail>Piac utca 12.</base:additionalAddressDetail></base:simpleAddress>"
      "</customerAddress></customerInfo>"
      "<invoiceDetail><invoiceCategory>NORMAL</invoiceCategory><invoiceDeliveryDate>2024-03-14</invoiceDeliveryDate>"
      "<currencyCode>HUF</currencyCode><exchangeRate>1</exchangeRate><paymentMethod>TRANSFER</paymentMethod>"
      "<paymentDate>2024-03-29</paymentDate><invoiceAppearance>ELECTRONIC</invoiceAppearance></invoiceDetail>"
      "</invoiceHead>";
  // The single line is marked as a line expression, with quantity 1 at unit price 1000. Its net,
  // VAT and gross amounts must agree with the summary that follows.
  const std::string lines =
      "<invoiceLines><mergedItemIndicator>false</mergedItemIndicator><line><lineNumber>1</lineNumber>"
      "<lineExpressionIndicator>true</lineExpressionIndicator><lineDescription>Licenc</lineDescription>"
      "<quantity>1</quantity><unitOfMeasure>PIECE</unitOfMeasure><unitPrice>1000</unitPrice><lineAmountsNormal>"
      "<lineNetAmountData><lineNetAmount>1000</lineNetAmount><lineNetAmountHUF>1000</lineNetAmountHUF>"
      "</lineNetAmountData><lineVatRate><vatPercentage>0.27</vatPercentage></lineVatRate><lineVatData>"
      "<lineVatAmount>270</lineVatAmount><lineVatAmountHUF>270</lineVatAmountHUF></lineVatData>"
      "<lineGrossAmountData><lineGrossAmountNormal>1270</lineGrossAmountNormal>"
      "<lineGrossAmountNormalHUF>1270</lineGrossAmountNormalHUF></lineGrossAmountData></lineAmountsNormal>"
      "</line></invoiceLines>";
  // The summary totals must equal the single line's amounts (1000 net, 270 VAT, 1270 gross).
  // Changing the line without changing these totals leaves a document whose totals disagree with
  // its line.
  const std::string summary =
      "<invoiceSummary><summaryNormal><summaryByVatRate><vatRate><vatPercentage>0.27</vatPercentage></vatRate>"
      "<vatRateNetData><vatRateNetAmount>1000</vatRateNetAmount><vatRateNetAmountHUF>1000</vatRateNetAmountHUF>"
      "</vatRateNetData><vatRateVatData><vatRateVatAmount>270</vatRateVatAmount>"
      "<vatRateVatAmountHUF>270</vatRateVatAmountHUF></vatRateVatData><vatRateGrossData>"
      "<vatRateGrossAmount>1270</vatRateGrossAmount><vatRateGrossAmountHUF>1270</vatRateGrossAmountHUF>"
      "</vatRateGrossData></summaryByVatRate><invoiceNetAmount>1000</invoiceNetAmount>"
      "<invoiceNetAmountHUF>1000</invoiceNetAmountHUF><invoiceVatAmount>270</invoiceVatAmount>"
      "<invoiceVatAmountHUF>270</invoiceVatAmountHUF></summaryNormal><summaryGrossData>"
      "<invoiceGrossAmount>1270</invoiceGrossAmount><invoiceGrossAmountHUF>1270</invoiceGrossAmountHUF>"
      "</summaryGrossData></invoiceSummary>";
  // Order matters: head, then lines, then summary, then the closing tags for the elements the head
  // left open.
  return head + lines + summary + "</invoice></invoiceMain></InvoiceData>";
}

// The annulment fixes its timestamp, its annulment code and its reason. Only the referenced
// invoice number varies.
std::string AnnulmentDocument(std::string_view invoiceNumber) {
  return "<InvoiceAnnulment xmlns=\"http://schemas.nav.gov.hu/OSA/3.0/annul\">"
         "<annulmentReference>" + std::string(invoiceNumber) + "</annulmentReference>"
         "<annulmentTimestamp>2024-03-15T10:00:00.000Z</annulmentTimestamp>"
         "<annulmentCode>ERRATIC_DATA</annulmentCode>"
         "<annulmentReason>Technikai hiba miatt</annulmentReason></InvoiceAnnulment>";
}

}  // namespace kelvo::test
