/*
 * Sets up legacy host folders and builds API 1.x answer bodies for scripted transports. A folder
 * layers the caller's changes over LegacyHostChanges before HostFolder writes it. Every answer is
 * a root element in the 1.0 api namespace. Most wrap the same fixed header and a result with its
 * funcCode, followed by operation-specific elements. The general exception answer instead carries
 * only funcCode and errorCode.
 */
#include "legacycommunicator/LegacyTestSupport.h"

namespace kelvo::test {

namespace {

constexpr std::string_view kApiNs = "http://schemas.nav.gov.hu/OSA/1.0/api";

// Later entries override the defaults. A change with no value replaces the default with no value.
SettingChanges LegacyChanges(const SettingChanges& changes) {
  SettingChanges all = LegacyHostChanges();
  for (const auto& [key, value] : changes) all[key] = value;
  return all;
}

std::string ApiRoot(std::string_view name, const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + std::string(name) + " xmlns=\"" + std::string(kApiNs) +
         "\">" + inner + "</" + std::string(name) + ">";
}

// The request id, timestamp and version 1.1 are fixed. The errorCode element is written only when
// `errorCode` is non-empty.
std::string Envelope(std::string_view funcCode, std::string_view errorCode = {}) {
  return "<header><requestId>RID1</requestId><timestamp>2020-07-01T10:20:30.456Z</timestamp>"
         "<requestVersion>1.1</requestVersion></header><result><funcCode>" +
         std::string(funcCode) + "</funcCode>" +
         (errorCode.empty() ? "" : "<errorCode>" + std::string(errorCode) + "</errorCode>") + "</result>";
}

}  // namespace

LegacyHostFolder::LegacyHostFolder(const SettingChanges& changes, const std::string& osaUri)
    : HostFolder(osaUri, LegacyChanges(changes)) {}

// Without a token the encodedExchangeToken element is omitted. The validity window is five
// minutes.
std::string LegacyTokenExchangeAnswer(const std::optional<std::string>& encodedTokenBase64) {
  std::string inner = Envelope("OK");
  if (encodedTokenBase64) inner += "<encodedExchangeToken>" + *encodedTokenBase64 + "</encodedExchangeToken>";
  inner += "<tokenValidityFrom>2020-07-01T10:20:30.456Z</tokenValidityFrom>"
           "<tokenValidityTo>2020-07-01T10:25:30.456Z</tokenValidityTo>";
  return ApiRoot("TokenExchangeResponse", inner);
}

std::string LegacyManageInvoiceAnswer(std::string_view transactionId) {
  return ApiRoot("ManageInvoiceResponse",
                 Envelope("OK") + "<transactionId>" + std::string(transactionId) + "</transactionId>");
}

// Holds one processing result with index 1, whose status is the given text written verbatim.
std::string LegacyStatusAnswer(std::string_view invoiceStatus) {
  return ApiRoot("QueryInvoiceStatusResponse",
                 Envelope("OK") + "<processingResults><processingResult><index>1</index><invoiceStatus>" +
                     std::string(invoiceStatus) +
                     "</invoiceStatus><compressedContentIndicator>false</compressedContentIndicator>"
                     "</processingResult><originalRequestVersion>1.1</originalRequestVersion></processingResults>");
}

std::string LegacyGeneralErrorAnswer(std::string_view errorCode) {
  return ApiRoot("GeneralErrorResponse", Envelope("ERROR", errorCode));
}

// This answer has no header or result wrapper, unlike the general error answer.
std::string LegacyGeneralExceptionAnswer(std::string_view errorCode) {
  return ApiRoot("GeneralExceptionResponse",
                 "<funcCode>ERROR</funcCode><errorCode>" + std::string(errorCode) + "</errorCode>");
}

}  // namespace kelvo::test
