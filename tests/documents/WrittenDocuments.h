/*
 * Fixed XML texts that the tests validate, read into the library's document classes, write back
 * and compare node by node. Each constant is a C++17 inline variable holding a raw string literal,
 * so every test file that includes this header shares one definition. Each literal starts with a
 * newline, so the parser and the schema validator both meet whitespace before the root element.
 * Because the comparison sets leaf texts against each other as strings, every number, date and
 * time here must come back in exactly the form written, such as "10.00", "0.27" or ".5Z". The API
 * 2.0 metrics answer is built from the API 3.0 one rather than stored.
 */
#pragma once
// Documents of our own making, valid against their schemas, that exercise
// what the service's invoice samples do not: the API 2.0 and 1.x invoices
// (wrapped lists, choice identifiers, declared defaults, "02_aa"), the
// annulments (the 1.x one inside Invoice) and the metrics answers.
#include <string>
#include <utility>

namespace kelvo::test {

// An API 2.0 invoice with a detailed supplier address and a simple customer address in AT. Its
// first line has two product codes, one OWN code held in productCodeOwnValue and one VTSZ code in
// productCodeValue, a true depositIndicator and the takeover reason "02_aa". Its second line picks
// vatOutOfScope in lineVatRate. Later tests rely on these values: removing AT must give a second
// HU on rewrite, and flipping depositIndicator to false must drop the element. The amounts agree:
// 10.00 pieces at 100 make 1000.00 net, and 0.27 of that makes 270.00 VAT.
inline constexpr const char* kApi2Invoice = R"(
<InvoiceData xmlns="http://schemas.nav.gov.hu/OSA/2.0/data">
  <invoiceNumber>KV-2020-17</invoiceNumber>
  <invoiceIssueDate>2020-06-30</invoiceIssueDate>
  <invoiceMain>
    <invoice>
      <invoiceHead>
        <supplierInfo>
          <supplierTaxNumber>
            <taxpayerId>12345676</taxpayerId>
            <vatCode>2</vatCode>
            <countyCode>41</countyCode>
          </supplierTaxNumber>
          <supplierName>Kelvo Minta Kft.</supplierName>
          <supplierAddress>
            <detailedAddress>
              <countryCode>HU</countryCode>
              <postalCode>1011</postalCode>
              <city>Budapest</city>
              <streetName>Fo</streetName>
              <publicPlaceCategory>utca</publicPlaceCategory>
              <number>1</number>
            </detailedAddress>
          </supplierAddress>
          <individualExemption>true</individualExemption>
        </supplierInfo>
        <customerInfo>
          <customerName>Vevo Bt.</customerName>
          <customerAddress>
            <simpleAddress>
              <countryCode>AT</countryCode>
              <postalCode>1010</postalCode>
              <city>Wien</city>
              <additionalAddressDetail>Ring 2</additionalAddressDetail>
            </simpleAddress>
          </customerAddress>
        </customerInfo>
        <invoiceDetail>
          <invoiceCategory>NORMAL</invoiceCategory>
          <invoiceDeliveryDate>2020-06-29</invoiceDeliveryDate>
          <periodicalSettlement>true</periodicalSettlement>
          <currencyCode>HUF</currencyCode>
          <exchangeRate>1</exchangeRate>
          <paymentMethod>TRANSFER</paymentMethod>
          <invoiceAppearance>ELECTRONIC</invoiceAppearance>
        </invoiceDetail>
      </invoiceHead>
      <invoiceLines>
        <line>
          <lineNumber>1</lineNumber>
          <productCodes>
            <productCode>
              <productCodeCategory>OWN</productCodeCategory>
              <productCodeOwnValue>CS-1</productCodeOwnValue>
            </productCode>
            <productCode>
              <productCodeCategory>VTSZ</productCodeCategory>
              <productCodeValue>73181500</productCodeValue>
            </productCode>
          </productCodes>
          <lineExpressionIndicator>true</lineExpressionIndicator>
          <lineNatureIndicator>PRODUCT</lineNatureIndicator>
          <lineDescription>Csavar</lineDescription>
          <quantity>10.00</quantity>
          <unitOfMeasure>PIECE</unitOfMeasure>
          <unitPrice>100</unitPrice>
          <lineAmountsNormal>
            <lineNetAmountData>
              <lineNetAmount>1000.00</lineNetAmount>
              <lineNetAmountHUF>1000.00</lineNetAmountHUF>
            </lineNetAmountData>
            <lineVatRate>
              <vatPercentage>0.27</vatPercentage>
            </lineVatRate>
            <lineVatData>
              <lineVatAmount>270.00</lineVatAmount>
              <lineVatAmountHUF>270.00</lineVatAmountHUF>
            </lineVatData>
          </lineAmountsNormal>
          <depositIndicator>true</depositIndicator>
          <productFeeClause>
            <productFeeTakeoverData>
              <takeoverReason>02_aa</takeoverReason>
            </productFeeTakeoverData>
          </productFeeClause>
        </line>
        <line>
          <lineNumber>2</lineNumber>
          <lineExpressionIndicator>false</lineExpressionIndicator>
          <lineNatureIndicator>SERVICE</lineNatureIndicator>
          <lineDescription>Szallitas</lineDescription>
          <lineAmountsNormal>
            <lineNetAmountData>
              <lineNetAmount>0</lineNetAmount>
              <lineNetAmountHUF>0</lineNetAmountHUF>
            </lineNetAmountData>
            <lineVatRate>
              <vatOutOfScope>true</vatOutOfScope>
            </lineVatRate>
          </lineAmountsNormal>
        </line>
      </invoiceLines>
      <invoiceSummary>
        <summaryNormal>
          <summaryByVatRate>
            <vatRate>
              <vatPercentage>0.27</vatPercentage>
            </vatRate>
            <vatRateNetData>
              <vatRateNetAmount>1000.00</vatRateNetAmount>
              <vatRateNetAmountHUF>1000.00</vatRateNetAmountHUF>
            </vatRateNetData>
            <vatRateVatData>
              <vatRateVatAmount>270.00</vatRateVatAmount>
              <vatRateVatAmountHUF>270.00</vatRateVatAmountHUF>
            </vatRateVatData>
          </summaryByVatRate>
          <invoiceNetAmount>1000.00</invoiceNetAmount>
          <invoiceNetAmountHUF>1000.00</invoiceNetAmountHUF>
          <invoiceVatAmount>270.00</invoiceVatAmount>
          <invoiceVatAmountHUF>270.00</invoiceVatAmountHUF>
        </summaryNormal>
      </invoiceSummary>
    </invoice>
  </invoiceMain>
</InvoiceData>
)";

inline constexpr const char* kApi1Invoice = R"(
<Invoice xmlns="http://schemas.nav.gov.hu/OSA/1.0/data">
  <invoiceExchange>
    <invoiceHead>
      <supplierInfo>
        <supplierTaxNumber>
          <taxpayerId>12345676</taxpayerId>
          <vatCode>2</vatCode>
          <countyCode>41</countyCode>
        </supplierTaxNumber>
        <supplierName>Kelvo Minta Kft.</supplierName>
        <supplierAddress>
          <simpleAddress>
            <countryCode>HU</countryCode>
            <postalCode>1011</postalCode>
            <city>Budapest</city>
            <additionalAddressDetail>Fo utca 1.</additionalAddressDetail>
          </simpleAddress>
        </supplierAddress>
      </supplierInfo>
      <invoiceData>
        <invoiceNumber>KV-2019-3</invoiceNumber>
        <invoiceCategory>NORMAL</invoiceCategory>
        <invoiceIssueDate>2019-05-02</invoiceIssueDate>
        <invoiceDeliveryDate>2019-05-01</invoiceDeliveryDate>
        <currencyCode>HUF</currencyCode>
        <exchangeRate>1</exchangeRate>
        <selfBillingIndicator>true</selfBillingIndicator>
        <paymentMethod>CASH</paymentMethod>
        <invoiceAppearance>PAPER</invoiceAppearance>
      </invoiceData>
    </invoiceHead>
    <invoiceLines>
      <line>
        <lineNumber>1</lineNumber>
        <advanceIndicator>true</advanceIndicator>
        <productCodes>
          <productCode>
            <productCodeCategory>OWN</productCodeCategory>
            <productCodeOwnValue>CS-1</productCodeOwnValue>
          </productCode>
        </productCodes>
        <lineDescription>Csavar</lineDescription>
        <quantity>3</quantity>
        <unitOfMeasure>PIECE</unitOfMeasure>
        <unitPrice>100.50</unitPrice>
        <lineAmountsNormal>
          <lineNetAmount>301.50</lineNetAmount>
          <lineVatRate>
            <vatExemption>AAM</vatExemption>
          </lineVatRate>
        </lineAmountsNormal>
      </line>
    </invoiceLines>
    <invoiceSummary>
      <summaryNormal>
        <summaryByVatRate>
          <vatRate>
            <vatExemption>AAM</vatExemption>
          </vatRate>
          <vatRateNetAmount>301.50</vatRateNetAmount>
          <vatRateVatAmount>0</vatRateVatAmount>
        </summaryByVatRate>
        <invoiceNetAmount>301.50</invoiceNetAmount>
        <invoiceVatAmount>0</invoiceVatAmount>
        <invoiceVatAmountHUF>0</invoiceVatAmountHUF>
      </summaryNormal>
    </invoiceSummary>
  </invoiceExchange>
</Invoice>
)";

// The other alternative of the API 1.x Invoice: invoiceAnnulment in place of invoiceExchange. Its
// timestamp carries ".000Z", which must come back unchanged under both 1.0 and 1.1.
inline constexpr const char* kApi1Annulment = R"(
<Invoice xmlns="http://schemas.nav.gov.hu/OSA/1.0/data">
  <invoiceAnnulment>
    <annulmentReference>KV-2019-3</annulmentReference>
    <annulmentTimestamp>2019-05-03T08:15:00.000Z</annulmentTimestamp>
    <annulmentCode>ERRATIC_DATA</annulmentCode>
    <annulmentReason>Hibas vevo</annulmentReason>
  </invoiceAnnulment>
</Invoice>
)";

// An API 2.0 annulment, a root element of its own in a separate namespace. Its timestamp has a
// single fractional digit, ".5Z", which the rewrite must keep as written.
inline constexpr const char* kApi2Annulment = R"(
<InvoiceAnnulment xmlns="http://schemas.nav.gov.hu/OSA/2.0/annul">
  <annulmentReference>KV-2020-17</annulmentReference>
  <annulmentTimestamp>2020-07-01T10:20:30.5Z</annulmentTimestamp>
  <annulmentCode>ERRATIC_INVOICE_ISSUE_DATE</annulmentCode>
  <annulmentReason>Rossz datum</annulmentReason>
</InvoiceAnnulment>
)";

// An API 3.0 metrics answer that spans two namespaces: the result block's funcCode is in the one
// bound to the "common" prefix, and everything else is in the default one. It repeats
// metricDescription three times, once each for HU, EN and DE. Its last update time has two
// fractional digits and the value has two decimals, and both must come back in the same form.
inline constexpr const char* kApi3MetricsResponse = R"(
<QueryServiceMetricsResponse xmlns="http://schemas.nav.gov.hu/OSA/3.0/metrics" xmlns:common="http://schemas.nav.gov.hu/NTCA/1.0/common">
  <result>
    <common:funcCode>OK</common:funcCode>
  </result>
  <metricsLastUpdateTime>2021-03-04T05:06:00.25Z</metricsLastUpdateTime>
  <metric>
    <metricDefinition>
      <metricName>invoice_count</metricName>
      <metricType>COUNTER</metricType>
      <metricDescription>
        <language>HU</language>
        <localizedDescription>Szamlak szama</localizedDescription>
      </metricDescription>
      <metricDescription>
        <language>EN</language>
        <localizedDescription>Number of invoices</localizedDescription>
      </metricDescription>
      <metricDescription>
        <language>DE</language>
        <localizedDescription>Anzahl der Rechnungen</localizedDescription>
      </metricDescription>
    </metricDefinition>
    <metricValues>
      <value>1250.50</value>
      <timestamp>2021-03-04T05:05:00Z</timestamp>
    </metricValues>
  </metric>
</QueryServiceMetricsResponse>
)";

// The list form of the metrics answer: one definition with three descriptions, no result block,
// and only the default namespace.
inline constexpr const char* kApi3MetricsListResponse = R"(
<QueryServiceMetricsListResponse xmlns="http://schemas.nav.gov.hu/OSA/3.0/metrics">
  <metricDefinition>
    <metricName>queue_length</metricName>
    <metricType>GAUGE</metricType>
    <metricDescription>
      <language>HU</language>
      <localizedDescription>Sor hossza</localizedDescription>
    </metricDescription>
    <metricDescription>
      <language>EN</language>
      <localizedDescription>Queue length</localizedDescription>
    </metricDescription>
    <metricDescription>
      <language>DE</language>
      <localizedDescription>Warteschlange</localizedDescription>
    </metricDescription>
  </metricDefinition>
</QueryServiceMetricsListResponse>
)";

// The API 2.0 metrics answer is the API 3.0 one in the API 2.0 namespaces:
// its result block is the API 2.0 api namespace's.
inline std::string Api2MetricsResponse() {
  // A copy of the constant; the literal itself is never changed.
  std::string text = kApi3MetricsResponse;
  // The first pair moves the default namespace to 2.0. The second rebinds the "common" prefix, so
  // funcCode lands in the API 2.0 api namespace and the element text stays untouched.
  const std::pair<std::string, std::string> renames[] = {
      {"OSA/3.0/metrics", "OSA/2.0/metrics"},
      {"xmlns:common=\"http://schemas.nav.gov.hu/NTCA/1.0/common\"", "xmlns:common=\"http://schemas.nav.gov.hu/OSA/2.0/api\""}};
  // Only the first match of each pattern is replaced. A pattern that is not found gives npos, and
  // std::string::replace throws std::out_of_range for that position.
  for (const auto& [from, to] : renames) text.replace(text.find(from), from.size(), to);
  return text;
}

}  // namespace kelvo::test
