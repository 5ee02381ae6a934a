#pragma once
// The steps the operations of every generation's communicator share, apart
// from any communicator class: the service address and the operation paths,
// the software block, and the documents of a submission with their operation
// texts, checked before anything is logged or sent.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "api/xml/values/EnumerationHostText.h"
#include "communication/ConfigurationFile.h"
#include "communication/SignatureBase.h"
#include "platform/Gzip.h"

namespace kelvo::Communication::Common {

namespace operation_steps {

using api::xml::ParseEnumerationText;

// Settings keys of the service address and the operation paths.
inline constexpr std::string_view kOsaUri = "osaUri";
inline constexpr std::string_view kOperationTokenExchange = "operationTokenExchange";
inline constexpr std::string_view kOperationManageInvoice = "operationManageInvoice";
inline constexpr std::string_view kOperationManageAnnulment = "operationManageAnnulment";
inline constexpr std::string_view kOperationQueryTransactionStatus = "operationQueryTransactionStatus";
inline constexpr std::string_view kOperationQueryTaxpayer = "operationQueryTaxpayer";
inline constexpr std::string_view kOperationQueryInvoiceData = "operationQueryInvoiceData";
// The digest query has a path of its own: the service answers a digest
// request only at its own operation.
inline constexpr std::string_view kOperationQueryInvoiceDigest = "operationQueryInvoiceDigest";
inline constexpr std::string_view kOperationQueryInvoiceCheck = "operationQueryInvoiceCheck";
inline constexpr std::string_view kOperationQueryInvoiceChainDigest = "operationQueryInvoiceChainDigest";
inline constexpr std::string_view kOperationQueryTransactionList = "operationQueryTransactionList";

// Switches of the extensions, all off unless the configuration says true.
// compressContent: submissions send each invoice document gzip-compressed.
inline constexpr std::string_view kCompressContent = "compressContent";

// The exchange key handed to the pipeline by every operation but the token
// exchange: the answer hook then has nothing to decrypt with.
inline const std::optional<std::string> kNoExchangeKey = std::string();

// The service address and the operation path, read before anything else.
struct Address {
  std::string uri;
  std::string path;
};

inline Address ReadAddress(const SettingsCollection& settings, std::string_view pathKey) {
  const std::string_view keys[] = {kOsaUri, pathKey};
  settings.RequireAll(keys);
  return Address{settings.Get(kOsaUri), settings.Get(pathKey)};
}

// The settings of the software block; softwareId only stands in for a
// caller's missing one.
inline constexpr std::string_view kSoftwareKeys[] = {
    "softwareId",      "softwareName",       "softwareOperation",      "softwareMainVersion",
    "softwareDevName", "softwareDevContact", "softwareDevCountryCode", "softwareDevTaxNumber"};

// The software block of any generation's SoftwareType, filled from the
// settings; the caller's softwareId takes precedence when present. Every
// missing key is named at once; a softwareOperation naming neither member
// throws ConfigurationError.
template <class Software>
void FillSoftwareBlock(Software& software, const SettingsCollection& settings,
                       const std::optional<std::string>& softwareId) {
  using SoftwareOperation = decltype(software.softwareOperation);
  const std::span<const std::string_view> keys(kSoftwareKeys);
  settings.RequireAll(softwareId ? keys.subspan(1) : keys);
  software.softwareId = softwareId ? *softwareId : settings.Get("softwareId");
  software.softwareName = settings.Get("softwareName");
  software.softwareMainVersion = settings.Get("softwareMainVersion");
  software.softwareDevContact = settings.Get("softwareDevContact");
  software.softwareDevCountryCode = settings.Get("softwareDevCountryCode");
  software.softwareDevName = settings.Get("softwareDevName");
  software.softwareDevTaxNumber = settings.Get("softwareDevTaxNumber");
  try {
    software.softwareOperation = ParseEnumerationText<SoftwareOperation>(settings.Get("softwareOperation"));
  } catch (const api::xml::EnumerationTextError& failure) {
    throw ConfigurationError("The setting 'softwareOperation' names neither LOCAL_SOFTWARE nor ONLINE_SERVICE: " +
                             std::string(failure.what()));
  }
}

using TextList = std::optional<std::vector<std::optional<std::string>>>;

// The documents list and the operation texts of a submission, checked before
// anything is logged or sent: every document and its operation text present.
template <class OperationType>
std::vector<OperationType> ParseOperations(std::string_view operationName, const TextList& operations,
                                           const TextList& unsecuredxmls) {
  if (!unsecuredxmls) {
    throw MissingArgumentError(std::string(operationName) + ": the documents list (unsecuredxmls) is missing");
  }
  const std::size_t count = unsecuredxmls->size();
  const std::size_t texts = operations ? operations->size() : 0;
  std::vector<OperationType> parsed;
  parsed.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string position = std::to_string(i + 1);
    if (!(*unsecuredxmls)[i]) {
      throw MissingArgumentError(std::string(operationName) + ": document " + position + " is missing");
    }
    if (i >= texts) {
      throw MissingArgumentError(std::string(operationName) + ": document " + position +
                                 " has no operation text (" + std::to_string(count) +
                                 " documents, " + std::to_string(texts) + " operation texts)");
    }
    const std::optional<std::string>& text = (*operations)[i];
    if (!text) {
      throw MissingArgumentError(std::string(operationName) + ": the operation text of document " +
                                 position + " is missing");
    }
    try {
      parsed.push_back(ParseEnumerationText<OperationType>(*text));
    } catch (const api::xml::EnumerationTextError& failure) {
      throw api::xml::EnumerationTextError(std::string(operationName) +
                                           ": the operation text of document " + position + ": " +
                                           failure.what());
    }
  }
  return parsed;
}

// The bytes a submission carries for a document: its UTF-8 bytes (one copy,
// without first filling the vector), or their gzip stream when compressed.
inline std::vector<std::uint8_t> DocumentBytes(const std::string& document, bool compressed) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(document.data());
  if (compressed) return platform::GzipCompress(std::span<const std::uint8_t>(bytes, document.size()));
  return std::vector<std::uint8_t>(bytes, bytes + document.size());
}

}  // namespace operation_steps

}  // namespace kelvo::Communication::Common
