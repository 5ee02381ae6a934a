#include "communication/v3/Communicator.h"

#include <utility>

#include "communication/CommunicatorSettings.h"
#include "communication/EnumerationTexts.h"
#include "communication/SignatureBase.h"
#include "communication/SoftwareBlock.h"
#include "communication/SubmittedOperations.h"
#include "communication/v3/OperationHash.h"
#include "communication/v3/TokenExchangeResponseExt.h"

namespace kelvo::Communication::v3 {

namespace v3api = api::v3;
using Common::MissingArgumentError;
using Common::ParseEnumerationText;

namespace {

constexpr std::string_view kRequestVersion = "3.0";
constexpr std::string_view kHeaderVersion = "1.0";
constexpr std::string_view kPasswordHashType = "SHA-512";
constexpr std::string_view kSignatureType = "SHA3-512";

// Settings keys of the operation paths.
constexpr std::string_view kOperationTokenExchange = "operationTokenExchange";
constexpr std::string_view kOperationManageInvoice = "operationManageInvoice";
constexpr std::string_view kOperationManageAnnulment = "operationManageAnnulment";
constexpr std::string_view kOperationQueryTransactionStatus = "operationQueryTransactionStatus";
constexpr std::string_view kOperationQueryTaxpayer = "operationQueryTaxpayer";
constexpr std::string_view kOperationQueryInvoiceData = "operationQueryInvoiceData";
// The digest query has a path of its own: the service answers a digest
// request only at its own operation.
constexpr std::string_view kOperationQueryInvoiceDigest = "operationQueryInvoiceDigest";

// The exchange key handed to the pipeline by every operation but the token
// exchange: the answer hook then has nothing to decrypt with.
const std::optional<std::string> kNoExchangeKey = std::string();

template <class Block>
Block& BlockAs(api::xml::MessageObject& block, std::string_view hook) {
  auto* typed = dynamic_cast<Block*>(&block);
  if (typed == nullptr) {
    throw std::invalid_argument(std::string(hook) + " expects a block of class " +
                                std::string(Block::Info().name) + ", not " +
                                std::string(block.GetClassInfo().name));
  }
  return *typed;
}

v3api::CryptoType Crypto(std::string_view type, std::optional<std::string> value) {
  v3api::CryptoType crypto;
  crypto.cryptoType = std::string(type);
  crypto.Value = std::move(value);
  return crypto;
}

// One document of a submission or annulment, as the request carries it.
struct SubmittedDocument {
  std::vector<std::uint8_t> bytes;  // the document's UTF-8 bytes
  std::string operationHash;
};

template <class OperationType>
SubmittedDocument Submit(OperationType operation, const std::string& document) {
  SubmittedDocument submitted;
  submitted.bytes = Common::DocumentBytes(document);
  // The digest input: the operation's member name, then the base64 text of
  // the document's bytes, exactly as the request carries them.
  submitted.operationHash = OperationHash(Common::MemberName(operation), submitted.bytes);
  return submitted;
}

v3api::InvoiceDirectionType ParseDirection(std::string_view operationName, const Communicator::Text& text) {
  if (!text) {
    throw MissingArgumentError(std::string(operationName) + ": the invoice direction is missing");
  }
  try {
    return ParseEnumerationText<v3api::InvoiceDirectionType>(*text);
  } catch (const api::xml::EnumerationTextError& failure) {
    throw api::xml::EnumerationTextError(std::string(operationName) + ": the invoice direction: " +
                                         failure.what());
  }
}

}  // namespace

// ---- envelope hooks ------------------------------------------------------------

void Communicator::FillHeaderType(api::xml::MessageObject& headerType, const Text& requestId) const {
  auto& header = BlockAs<v3api::BasicHeaderType>(headerType, "FillHeaderType");
  header.requestId = requestId;
  header.timestamp = api::xml::DateTime::UtcNow();
  header.requestVersion = std::string(kRequestVersion);
  header.headerVersion = std::string(kHeaderVersion);
}

void Communicator::FillUserHeaderType(api::xml::MessageObject& userHeaderType, const Text& login,
                                      const Text& taxNumber, const Text& password,
                                      const Text& requestSignature) const {
  auto& user = BlockAs<v3api::UserHeaderType>(userHeaderType, "FillUserHeaderType");
  user.login = login;
  user.taxNumber = taxNumber;
  user.passwordHash = Crypto(kPasswordHashType, GenerateSHA512Hash(password));
  user.requestSignature = Crypto(kSignatureType, requestSignature);
}

void Communicator::FillSoftwareType(api::xml::MessageObject& softwareType,
                                    const Text& softwareId) const {
  Common::FillSoftwareBlock(BlockAs<v3api::SoftwareType>(softwareType, "FillSoftwareType"), Settings(),
                            softwareId);
}

void Communicator::IsResponseTokenExchangeResponse(std::unique_ptr<api::xml::MessageObject>& responseObj,
                                                   const Text& exchangeKey) const {
  Common::ExtendTokenExchangeAnswer<v3api::TokenExchangeResponse>(responseObj, exchangeKey, CipherMode());
}

// ---- request signature -----------------------------------------------------------

std::string Communicator::GenerateRequestSignature(const Text& requestId, api::xml::DateTime timestamp,
                                                   const Text& xmlSignkey) const {
  return BaseCommunicator::GenerateRequestSignature(requestId, timestamp, xmlSignkey);
}

std::string Communicator::GenerateRequestSignature(const Text& requestId, api::xml::DateTime timestamp,
                                                   const Text& xmlSignkey,
                                                   const TextList& invoiceElements) const {
  return BaseCommunicator::GenerateRequestSignature(requestId, timestamp, xmlSignkey, invoiceElements);
}

template <class Request>
void Communicator::FillEnvelope(Request& request, const Text& requestId, const Text& login,
                                const Text& password, const Text& taxNumber,
                                const Text& xmlSignkey) const {
  request.header = std::move(*GetHeaderType<v3api::BasicHeaderType>(requestId));
  const std::string signature = GenerateRequestSignature(requestId, request.header->timestamp, xmlSignkey);
  request.user = std::move(*GetUserHeaderType<v3api::UserHeaderType>(login, taxNumber, password, signature));
}

// ---- operations ------------------------------------------------------------------

Communicator::Text Communicator::TokenExchangeOperation(const Text& requestId, const Text& login,
                                                        const Text& password, const Text& taxNumber,
                                                        const Text& xmlSignkey, const Text& exchangeKey,
                                                        const Text& softwareId) const {
  const Common::ServiceAddress address = Common::ReadServiceAddress(Settings(), kOperationTokenExchange);
  v3api::TokenExchangeRequest request;
  FillEnvelope(request, requestId, login, password, taxNumber, xmlSignkey);
  request.software = std::move(*GetSoftwareType<v3api::SoftwareType>(softwareId));
  return SendRequest<v3api::TokenExchangeRequest, v3api::TokenExchangeResponse,
                     v3api::GeneralExceptionResponse, v3api::GeneralErrorResponse>(
      address.uri, address.path, request, exchangeKey);
}

Communicator::Text Communicator::ManageInvoiceOperation(
    const Text& requestId, const Text& login, const Text& password, const Text& taxNumber,
    const Text& xmlSignkey, const Text& /*exchangeKey*/, const Text& exchangeToken,
    const TextList& operations, const TextList& unsecuredxmls, const Text& softwareId) const {
  constexpr std::string_view kName = "ManageInvoiceOperation";
  const Common::ServiceAddress address = Common::ReadServiceAddress(Settings(), kOperationManageInvoice);
  v3api::ManageInvoiceRequest request;
  request.header = std::move(*GetHeaderType<v3api::BasicHeaderType>(requestId));
  request.software = std::move(*GetSoftwareType<v3api::SoftwareType>(softwareId));
  request.exchangeToken = exchangeToken;

  const auto parsed = Common::ParseOperations<v3api::ManageInvoiceOperationType>(kName, operations, unsecuredxmls);
  v3api::InvoiceOperationListType& list = request.invoiceOperations.emplace();
  list.compressedContent = false;
  auto& items = list.invoiceOperation.emplace();
  items.reserve(parsed.size());
  std::vector<std::optional<std::string>> operationHashes;
  operationHashes.reserve(parsed.size());
  for (std::size_t i = 0; i < parsed.size(); ++i) {
    SubmittedDocument document = Submit(parsed[i], *(*unsecuredxmls)[i]);
    v3api::InvoiceOperationType& item = items.emplace_back();
    item.index = static_cast<std::int32_t>(i + 1);
    item.invoiceOperation = parsed[i];
    item.invoiceData = std::move(document.bytes);
    operationHashes.emplace_back(std::move(document.operationHash));
  }

  const std::string signature =
      GenerateRequestSignature(requestId, request.header->timestamp, xmlSignkey, operationHashes);
  request.user = std::move(*GetUserHeaderType<v3api::UserHeaderType>(login, taxNumber, password, signature));
  return SendRequest<v3api::ManageInvoiceRequest, v3api::ManageInvoiceResponse,
                     v3api::GeneralExceptionResponse, v3api::GeneralErrorResponse>(
      address.uri, address.path, request, kNoExchangeKey);
}

Communicator::Text Communicator::QueryInvoiceStatusOperation(
    const Text& requestId, const Text& login, const Text& password, const Text& taxNumber,
    const Text& xmlSignkey, const Text& /*exchangeKey*/, const Text& transactionId,
    bool returnOriginalRequest, const Text& softwareId) const {
  const Common::ServiceAddress address = Common::ReadServiceAddress(Settings(), kOperationQueryTransactionStatus);
  v3api::QueryTransactionStatusRequest request;
  FillEnvelope(request, requestId, login, password, taxNumber, xmlSignkey);
  request.software = std::move(*GetSoftwareType<v3api::SoftwareType>(softwareId));
  request.returnOriginalRequest = returnOriginalRequest;
  request.returnOriginalRequestSpecified = returnOriginalRequest;
  request.transactionId = transactionId;
  return SendRequest<v3api::QueryTransactionStatusRequest, v3api::QueryTransactionStatusResponse,
                     v3api::GeneralExceptionResponse, v3api::GeneralErrorResponse>(
      address.uri, address.path, request, kNoExchangeKey);
}

Communicator::Text Communicator::ManageAnnulmentOperation(
    const Text& requestId, const Text& login, const Text& password, const Text& taxNumber,
    const Text& xmlSignkey, const Text& /*exchangeKey*/, const Text& exchangeToken,
    const TextList& operations, const TextList& unsecuredxmls, const Text& softwareId) const {
  constexpr std::string_view kName = "ManageAnnulmentOperation";
  const Common::ServiceAddress address = Common::ReadServiceAddress(Settings(), kOperationManageAnnulment);
  v3api::ManageAnnulmentRequest request;
  request.header = std::move(*GetHeaderType<v3api::BasicHeaderType>(requestId));
  request.software = std::move(*GetSoftwareType<v3api::SoftwareType>(softwareId));
  request.exchangeToken = exchangeToken;

  const auto parsed = Common::ParseOperations<v3api::ManageAnnulmentOperationType>(kName, operations, unsecuredxmls);
  auto& items = request.annulmentOperations.emplace();
  items.reserve(parsed.size());
  std::vector<std::optional<std::string>> operationHashes;
  operationHashes.reserve(parsed.size());
  for (std::size_t i = 0; i < parsed.size(); ++i) {
    SubmittedDocument document = Submit(parsed[i], *(*unsecuredxmls)[i]);
    v3api::AnnulmentOperationType& item = items.emplace_back();
    item.index = static_cast<std::int32_t>(i + 1);
    item.annulmentOperation = parsed[i];
    item.invoiceAnnulment = std::move(document.bytes);
    operationHashes.emplace_back(std::move(document.operationHash));
  }

  const std::string signature =
      GenerateRequestSignature(requestId, request.header->timestamp, xmlSignkey, operationHashes);
  request.user = std::move(*GetUserHeaderType<v3api::UserHeaderType>(login, taxNumber, password, signature));
  return SendRequest<v3api::ManageAnnulmentRequest, v3api::ManageAnnulmentResponse,
                     v3api::GeneralExceptionResponse, v3api::GeneralErrorResponse>(
      address.uri, address.path, request, kNoExchangeKey);
}

Communicator::Text Communicator::QueryTaxpayerOperation(
    const Text& requestId, const Text& login, const Text& password, const Text& taxNumber,
    const Text& xmlSignkey, const Text& /*exchangeKey*/, const Text& /*transactionId*/,
    const Text& softwareId, const Text& queriedTaxNumber) const {
  const Common::ServiceAddress address = Common::ReadServiceAddress(Settings(), kOperationQueryTaxpayer);
  v3api::QueryTaxpayerRequest request;
  FillEnvelope(request, requestId, login, password, taxNumber, xmlSignkey);
  request.software = std::move(*GetSoftwareType<v3api::SoftwareType>(softwareId));
  request.taxNumber = queriedTaxNumber;
  return SendRequest<v3api::QueryTaxpayerRequest, v3api::QueryTaxpayerResponse,
                     v3api::GeneralExceptionResponse, v3api::GeneralErrorResponse>(
      address.uri, address.path, request, kNoExchangeKey);
}

Communicator::Text Communicator::QueryInvoiceDataOperation(
    const Text& requestId, const Text& login, const Text& password, const Text& taxNumber,
    const Text& xmlSignkey, const Text& softwareId, const Text& invoiceNumber,
    const Text& invoiceDirection, const Text& supplierTaxNumber, std::int32_t batchIndex) const {
  const Common::ServiceAddress address = Common::ReadServiceAddress(Settings(), kOperationQueryInvoiceData);
  v3api::QueryInvoiceDataRequest request;
  FillEnvelope(request, requestId, login, password, taxNumber, xmlSignkey);
  request.software = std::move(*GetSoftwareType<v3api::SoftwareType>(softwareId));
  v3api::InvoiceNumberQueryType& query = request.invoiceNumberQuery.emplace();
  query.invoiceNumber = invoiceNumber;
  query.invoiceDirection = ParseDirection("QueryInvoiceDataOperation", invoiceDirection);
  if (query.invoiceDirection == v3api::InvoiceDirectionType::INBOUND) {
    query.supplierTaxNumber = supplierTaxNumber;
  }
  // -1 is the one value that means no batch index.
  if (batchIndex != -1) {
    query.batchIndexSpecified = true;
    query.batchIndex = batchIndex;
  }
  return SendRequest<v3api::QueryInvoiceDataRequest, v3api::QueryInvoiceDataResponse,
                     v3api::GeneralExceptionResponse, v3api::GeneralErrorResponse>(
      address.uri, address.path, request, kNoExchangeKey);
}

Communicator::Text Communicator::QueryInvoiceDigestOperation(
    const Text& requestId, const Text& login, const Text& password, const Text& taxNumber,
    const Text& xmlSignkey, const Text& softwareId, const Text& invoiceDirection, std::int32_t page,
    const std::optional<v3api::InvoiceQueryParamsType>& invoiceParams) const {
  const Common::ServiceAddress address = Common::ReadServiceAddress(Settings(), kOperationQueryInvoiceDigest);
  v3api::QueryInvoiceDigestRequest request;
  FillEnvelope(request, requestId, login, password, taxNumber, xmlSignkey);
  request.software = std::move(*GetSoftwareType<v3api::SoftwareType>(softwareId));
  request.invoiceDirection = ParseDirection("QueryInvoiceDigestOperation", invoiceDirection);
  request.page = page;
  request.invoiceQueryParams = invoiceParams;
  return SendRequest<v3api::QueryInvoiceDigestRequest, v3api::QueryInvoiceDigestResponse,
                     v3api::GeneralExceptionResponse, v3api::GeneralErrorResponse>(
      address.uri, address.path, request, kNoExchangeKey);
}

}  // namespace kelvo::Communication::v3
