/*
 * Builds, signs and sends every request of the online invoice service from one message-class
 * bundle M, so that one template body serves each generation. A query reads its address, fills the
 * header and then the user block, whose signature covers the header's timestamp, and adds the
 * software block and its own fields. A submission reads its address, optionally checks its
 * documents, starts the request with header, software and token, adds the documents while
 * collecting their operation hashes, and signs last, over those hashes. Every request leaves
 * through Send, which can check the envelope locally before handing it to SendRequest.
 */
#pragma once
// The member definitions of OnlineInvoiceCommunicator: the steps every
// operation of the API 3.0 and API 2.0 communicators takes, in its order.
// Included only by each generation's Communicator.cpp, which instantiates the
// class for its message classes.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/documents/DocumentRewrite.h"
#include "api/xml/values/EnumerationHostText.h"
#include "communication/OnlineInvoiceCommunicator.h"
#include "communication/OperationHash.h"
#include "communication/OperationSteps.h"
#include "communication/RequestRules.h"
#include "communication/SignatureBase.h"
#include "communication/TokenExchangeResponseExt.h"

namespace kelvo::Communication::Common {

namespace operation_steps {

using api::xml::MemberName;

// One item per document, in document order, with index counting from 1; `fill`
// stores the operation and the document's bytes (its UTF-8 bytes, or their
// gzip stream when compressed) in the item; it is handed the document text
// too. Returns the operation hashes in document order: the operation's
// member name followed by the base64 text of the bytes, exactly as the
// request carries them.
template <class OperationType, class Items, class Fill>
std::vector<std::optional<std::string>> AddDocuments(std::string_view operationName, const TextList& operations,
                                                     const TextList& unsecuredxmls, bool compressed, Items& items,
                                                     Fill fill) {
  // Every operation text is parsed, and every absent document or text is rejected, before any item
  // is added or any document compressed, so a bad text at document 3 throws with items still
  // untouched.
  const std::vector<OperationType> parsed = ParseOperations<OperationType>(operationName, operations, unsecuredxmls);
  items.reserve(parsed.size());
  std::vector<std::optional<std::string>> operationHashes;
  operationHashes.reserve(parsed.size());
  for (std::size_t i = 0; i < parsed.size(); ++i) {
    // Dereferencing is sound here: ParseOperations returned exactly one entry per document and
    // threw on any absent one.
    const std::string& document = *(*unsecuredxmls)[i];
    // When compressed, these are the gzip bytes, and both the operation hash and the item carry
    // them, so the hash always matches what the request sends.
    std::vector<std::uint8_t> documentBytes = DocumentBytes(document, compressed);
    // The hash must be taken before fill, since fill receives the bytes by move and documentBytes
    // is empty afterwards.
    operationHashes.emplace_back(OperationHash(MemberName(parsed[i]), documentBytes));
    auto& item = items.emplace_back();
    // The first document gets index 1, the third gets 3; the narrowing cast assumes far fewer
    // documents than the int32 range.
    item.index = static_cast<std::int32_t>(i + 1);
    // Only fill decides which item members hold the operation and the bytes; the document text is
    // passed for hooks that digest it, such as the electronic invoice hash.
    fill(item, parsed[i], document, std::move(documentBytes));
  }
  // SignSubmission must receive these in the same order as the items, because the signature covers
  // the hashes in document order.
  return operationHashes;
}

// Whether the host asked for the service's simple rules to be checked before
// anything is sent (RequestRules.h).
inline bool CheckingBeforeSending(const SettingsCollection& settings) {
  return ReadSwitch(settings, kCheckBeforeSending);
}

// Every document of a submission read as the generation's document class
// (InvoiceData, InvoiceAnnulment); an absent one is left to the submission's
// own checks.
template <class Document>
void CheckDocuments(const TextList& unsecuredxmls, std::string_view kind) {
  // An absent list returns without error here; ParseOperations, reached later through
  // AddDocuments, is what rejects it.
  if (!unsecuredxmls) return;
  // The count is checked first, so an oversized list fails before any document is read.
  request_rules::CheckDocumentCount(unsecuredxmls->size());
  for (std::size_t i = 0; i < unsecuredxmls->size(); ++i) {
    // An absent entry is skipped here; ParseOperations reports it later as a missing document.
    if (!(*unsecuredxmls)[i]) continue;
    try {
      api::documents::ReadDocument(Document::Info(), *(*unsecuredxmls)[i]);
    } catch (const api::documents::DocumentError& failure) {
      // Positions count from 1, like the item indices, so the failure reads "document 2 does not
      // read as an invoice of the generation (...)" followed by the reader's own message.
      throw RequestRuleError("Checked before sending: document " + std::to_string(i + 1) + " does not read as " +
                             std::string(kind) + " (" + std::string(Document::Info().name) + " in " +
                             std::string(Document::Info().typeNamespace) + "): " + failure.what());
    }
  }
}

// The rules every request's envelope is checked against.
template <class Request>
void CheckEnvelope(const Request& request) {
  // Dereferences header, user and software, so Send may only be called after all three are set;
  // every operation sets them before sending.
  request_rules::CheckRequestId(request.header->requestId);
  request_rules::CheckLogin(request.user->login);
  request_rules::CheckTaxNumber("the tax number of the user block (taxNumber)", request.user->taxNumber);
  request_rules::CheckSoftwareId(request.software->softwareId);
}

// An absent direction throws MissingArgumentError; an unreadable one is rethrown with the
// operation's name in front, as in "QueryInvoiceDigestOperation: the invoice direction: ...", so
// the host sees which call failed.
template <class DirectionType>
DirectionType ParseDirection(std::string_view operationName, const std::optional<std::string>& text) {
  if (!text) {
    throw MissingArgumentError(std::string(operationName) + ": the invoice direction is missing");
  }
  try {
    return ParseEnumerationText<DirectionType>(*text);
  } catch (const api::xml::EnumerationTextError& failure) {
    throw api::xml::EnumerationTextError(std::string(operationName) + ": the invoice direction: " +
                                         failure.what());
  }
}

}  // namespace operation_steps

// ---- hooks shared by both generations ----------------------------------------------

template <class M>
void OnlineInvoiceCommunicator<M>::FillSoftwareType(api::xml::MessageObject& softwareType,
                                                    const Text& softwareId) const {
  // The hook receives the generic message object; BlockAs turns it into the generation's
  // SoftwareType, and the hook's name is passed along with it.
  auto& software = BlockAs<typename M::SoftwareType>(softwareType, "FillSoftwareType");
  // A softwareId passed by the caller wins over the setting; every other member comes from the
  // settings.
  operation_steps::FillSoftwareBlock(software, Settings(), softwareId);
}

template <class M>
void OnlineInvoiceCommunicator<M>::IsResponseTokenExchangeResponse(
    std::unique_ptr<api::xml::MessageObject>& responseObj, const Text& exchangeKey) const {
  // Hands the answer, the exchange key and the communicator's cipher mode to the generation's
  // token exchange answer.
  ExtendTokenExchangeAnswer<typename M::TokenExchangeResponse>(responseObj, exchangeKey, CipherMode());
}

// ---- request signature -----------------------------------------------------------

template <class M>
std::string OnlineInvoiceCommunicator<M>::GenerateRequestSignature(const Text& requestId,
                                                                   api::xml::DateTime timestamp,
                                                                   const Text& xmlSignkey) const {
  // The overload without document hashes serves the token exchange and every query.
  return BaseCommunicator::GenerateRequestSignature(requestId, timestamp, xmlSignkey);
}

template <class M>
std::string OnlineInvoiceCommunicator<M>::GenerateRequestSignature(const Text& requestId,
                                                                   api::xml::DateTime timestamp,
                                                                   const Text& xmlSignkey,
                                                                   const TextList& invoiceElements) const {
  // Submissions sign through this overload, with their operation hashes in document order as
  // invoiceElements.
  return BaseCommunicator::GenerateRequestSignature(requestId, timestamp, xmlSignkey, invoiceElements);
}

// ---- steps of the operations -------------------------------------------------------

template <class M>
template <class Request>
void OnlineInvoiceCommunicator<M>::FillEnvelope(Request& request, const Text& requestId, const Text& login,
                                                const Text& password, const Text& taxNumber,
                                                const Text& xmlSignkey) const {
  // The header must come first: the signature on the next line reads its timestamp, and the user
  // block carries that signature.
  request.header = std::move(*GetHeaderType<typename M::BasicHeaderType>(requestId));
  // Signing the header's own timestamp keeps the signed time and the sent time the same.
  const std::string signature = GenerateRequestSignature(requestId, request.header->timestamp, xmlSignkey);
  request.user = std::move(
      *GetUserHeaderType<typename M::UserHeaderType>(login, taxNumber, password, signature));
}

template <class M>
template <class Request>
void OnlineInvoiceCommunicator<M>::StartSubmission(Request& request, const Text& requestId,
                                                   const Text& exchangeToken, const Text& softwareId) const {
  // The user block is left unset: its signature needs the operation hashes, so SignSubmission must
  // run after the documents are added.
  request.header = std::move(*GetHeaderType<typename M::BasicHeaderType>(requestId));
  request.software = std::move(*GetSoftwareType<typename M::SoftwareType>(softwareId));
  request.exchangeToken = exchangeToken;
}

template <class M>
template <class Request>
void OnlineInvoiceCommunicator<M>::SignSubmission(
    Request& request, const Text& requestId, const Text& login, const Text& password, const Text& taxNumber,
    const Text& xmlSignkey, const std::vector<std::optional<std::string>>& operationHashes) const {
  // Unlike FillEnvelope, the signature also covers every operation hash, so adding, removing or
  // reordering a document after this call would leave a signature that no longer matches.
  const std::string signature =
      GenerateRequestSignature(requestId, request.header->timestamp, xmlSignkey, operationHashes);
  request.user = std::move(
      *GetUserHeaderType<typename M::UserHeaderType>(login, taxNumber, password, signature));
}

template <class M>
template <class Response, class Request>
auto OnlineInvoiceCommunicator<M>::Send(const std::string& uri, const std::string& path, const Request& request,
                                        const Text& exchangeKey, Repetition repetition) const -> Text {
  // The envelope is checked on the finished request, after every block is set, and only when the
  // host switched checking on; otherwise the request goes out unchecked.
  if (operation_steps::CheckingBeforeSending(Settings())) operation_steps::CheckEnvelope(request);
  return SendRequest<Request, Response, typename M::GeneralExceptionResponse,
                                    typename M::GeneralErrorResponse>(uri, path, request, exchangeKey, repetition);
}

// ---- operations ------------------------------------------------------------------

template <class M>
auto OnlineInvoiceCommunicator<M>::TokenExchangeOperation(const Text& requestId, const Text& login,
                                                          const Text& password, const Text& taxNumber,
                                                          const Text& xmlSignkey, const Text& exchangeKey,
                                                          const Text& softwareId) const -> Text {
  using namespace operation_steps;
  // The address is read before anything is built, so a missing setting fails before any signature
  // is made.
  const Address address = ReadAddress(Settings(), kOperationTokenExchange);
  typename M::TokenExchangeRequest request;
  FillEnvelope(request, requestId, login, password, taxNumber, xmlSignkey);
  // The software block is set after the envelope; Send's envelope check reads all three blocks.
  request.software = std::move(*GetSoftwareType<typename M::SoftwareType>(softwareId));
  // The token exchange is the only operation that hands the caller's exchange key to the pipeline;
  // every other operation passes kNoExchangeKey.
  return Send<typename M::TokenExchangeResponse>(address.uri, address.path, request, exchangeKey);
}

template <class M>
auto OnlineInvoiceCommunicator<M>::ManageInvoiceOperation(
    const Text& requestId, const Text& login, const Text& password, const Text& taxNumber,
    const Text& xmlSignkey, const Text& /*exchangeKey*/, const Text& exchangeToken,
    const TextList& operations, const TextList& unsecuredxmls, const Text& softwareId) const -> Text {
  using namespace operation_steps;
  const Address address = ReadAddress(Settings(), kOperationManageInvoice);
  // Documents are checked before the request is built, so a document that does not read fails
  // before any bytes are produced.
  if (CheckingBeforeSending(Settings())) {
    CheckDocuments<typename M::InvoiceDocument>(unsecuredxmls, "an invoice of the generation");
  }
  typename M::ManageInvoiceRequest request;
  StartSubmission(request, requestId, exchangeToken, softwareId);
  auto& list = request.invoiceOperations.emplace();
  // The same flag is stored in the request and used to produce the bytes, so the flag sent always
  // matches the bytes and the hashes.
  list.compressedContent = ReadSwitch(Settings(), kCompressContent);
  const auto operationHashes = AddDocuments<typename M::ManageInvoiceOperationType>(
      "ManageInvoiceOperation", operations, unsecuredxmls, list.compressedContent, list.invoiceOperation.emplace(),
      [](auto& item, auto operation, const std::string& document, std::vector<std::uint8_t> bytes) {
        item.invoiceOperation = operation;
        item.invoiceData = std::move(bytes);
        // The generation decides whether and how an electronic invoice hash is added, from the
        // item and the document text.
        M::AddElectronicInvoiceHash(item, document);
      });
  SignSubmission(request, requestId, login, password, taxNumber, xmlSignkey, operationHashes);
  // Repetition::Never: a submission that may already have been accepted is not sent a second time.
  return Send<typename M::ManageInvoiceResponse>(address.uri, address.path, request, kNoExchangeKey,
                                                 Repetition::Never);
}

template <class M>
auto OnlineInvoiceCommunicator<M>::QueryInvoiceStatusOperation(
    const Text& requestId, const Text& login, const Text& password, const Text& taxNumber,
    const Text& xmlSignkey, const Text& /*exchangeKey*/, const Text& transactionId,
    bool returnOriginalRequest, const Text& softwareId) const -> Text {
  using namespace operation_steps;
  const Address address = ReadAddress(Settings(), kOperationQueryTransactionStatus);
  typename M::QueryTransactionStatusRequest request;
  FillEnvelope(request, requestId, login, password, taxNumber, xmlSignkey);
  request.software = std::move(*GetSoftwareType<typename M::SoftwareType>(softwareId));
  // The generation decides how the returnOriginalRequest flag is carried in its request.
  M::SetReturnOriginalRequest(request, returnOriginalRequest);
  request.transactionId = transactionId;
  return Send<typename M::QueryTransactionStatusResponse>(address.uri, address.path, request, kNoExchangeKey);
}

template <class M>
auto OnlineInvoiceCommunicator<M>::ManageAnnulmentOperation(
    const Text& requestId, const Text& login, const Text& password, const Text& taxNumber,
    const Text& xmlSignkey, const Text& /*exchangeKey*/, const Text& exchangeToken,
    const TextList& operations, const TextList& unsecuredxmls, const Text& softwareId) const -> Text {
  using namespace operation_steps;
  const Address address = ReadAddress(Settings(), kOperationManageAnnulment);
  if (CheckingBeforeSending(Settings())) {
    CheckDocuments<typename M::AnnulmentDocument>(unsecuredxmls, "an annulment of the generation");
  }
  typename M::ManageAnnulmentRequest request;
  StartSubmission(request, requestId, exchangeToken, softwareId);
  // Annulments are never compressed: their bytes and hashes always come from the plain UTF-8 text.
  const auto operationHashes = AddDocuments<typename M::ManageAnnulmentOperationType>(
      "ManageAnnulmentOperation", operations, unsecuredxmls, false, request.annulmentOperations.emplace(),
      [](auto& item, auto operation, const std::string& /*document*/, std::vector<std::uint8_t> bytes) {
        item.annulmentOperation = operation;
        item.invoiceAnnulment = std::move(bytes);
      });
  SignSubmission(request, requestId, login, password, taxNumber, xmlSignkey, operationHashes);
  return Send<typename M::ManageAnnulmentResponse>(address.uri, address.path, request, kNoExchangeKey,
                                                   Repetition::Never);
}

template <class M>
auto OnlineInvoiceCommunicator<M>::QueryTaxpayerOperation(
    const Text& requestId, const Text& login, const Text& password, const Text& taxNumber,
    const Text& xmlSignkey, const Text& /*exchangeKey*/, const Text& /*transactionId*/,
    const Text& softwareId, const Text& queriedTaxNumber) const -> Text {
  using namespace operation_steps;
  const Address address = ReadAddress(Settings(), kOperationQueryTaxpayer);
  typename M::QueryTaxpayerRequest request;
  FillEnvelope(request, requestId, login, password, taxNumber, xmlSignkey);
  request.software = std::move(*GetSoftwareType<typename M::SoftwareType>(softwareId));
  // This is the tax number being asked about; it is separate from the tax number in the user
  // block.
  request.taxNumber = queriedTaxNumber;
  // Checked only after the envelope is filled, and only when checking is on; a bad number then
  // fails before Send.
  if (CheckingBeforeSending(Settings())) request_rules::CheckTaxNumber("the queried tax number", queriedTaxNumber);
  return Send<typename M::QueryTaxpayerResponse>(address.uri, address.path, request, kNoExchangeKey);
}

template <class M>
template <class Response, class Request>
auto OnlineInvoiceCommunicator<M>::QueryOneInvoice(
    std::string_view operationName, std::string_view pathKey, const Text& requestId, const Text& login,
    const Text& password, const Text& taxNumber, const Text& xmlSignkey, const Text& softwareId,
    const Text& invoiceNumber, const Text& invoiceDirection, const Text& supplierTaxNumber,
    std::int32_t batchIndex) const -> Text {
  using namespace operation_steps;
  using Direction = typename M::InvoiceDirectionType;
  const Address address = ReadAddress(Settings(), pathKey);
  Request request;
  FillEnvelope(request, requestId, login, password, taxNumber, xmlSignkey);
  request.software = std::move(*GetSoftwareType<typename M::SoftwareType>(softwareId));
  auto& query = request.invoiceNumberQuery.emplace();
  query.invoiceNumber = invoiceNumber;
  // An unreadable direction throws here, before anything is sent.
  query.invoiceDirection = ParseDirection<Direction>(operationName, invoiceDirection);
  // The supplier's tax number is sent and checked only for inbound invoices; for outbound ones it
  // stays unset, whatever the caller passed.
  if (query.invoiceDirection == Direction::INBOUND) {
    query.supplierTaxNumber = supplierTaxNumber;
    if (CheckingBeforeSending(Settings())) {
      request_rules::CheckTaxNumber("the supplier's tax number (supplierTaxNumber)", supplierTaxNumber);
    }
  }
  // -1 is the one value that means no batch index.
  if (batchIndex != -1) {
    // The flag has to be set along with the value; without it the batch index is not treated as
    // given.
    query.batchIndexSpecified = true;
    query.batchIndex = batchIndex;
  }
  return Send<Response>(address.uri, address.path, request, kNoExchangeKey);
}

template <class M>
auto OnlineInvoiceCommunicator<M>::QueryInvoiceDataOperation(
    const Text& requestId, const Text& login, const Text& password, const Text& taxNumber,
    const Text& xmlSignkey, const Text& softwareId, const Text& invoiceNumber,
    const Text& invoiceDirection, const Text& supplierTaxNumber, std::int32_t batchIndex) const -> Text {
  // The data and check queries differ only in their message types, their operation name and their
  // path key.
  return QueryOneInvoice<typename M::QueryInvoiceDataResponse, typename M::QueryInvoiceDataRequest>(
      "QueryInvoiceDataOperation", operation_steps::kOperationQueryInvoiceData, requestId, login, password,
      taxNumber, xmlSignkey, softwareId, invoiceNumber, invoiceDirection, supplierTaxNumber, batchIndex);
}

template <class M>
auto OnlineInvoiceCommunicator<M>::QueryInvoiceCheckOperation(
    const Text& requestId, const Text& login, const Text& password, const Text& taxNumber,
    const Text& xmlSignkey, const Text& softwareId, const Text& invoiceNumber,
    const Text& invoiceDirection, const Text& supplierTaxNumber, std::int32_t batchIndex) const -> Text {
  return QueryOneInvoice<typename M::QueryInvoiceCheckResponse, typename M::QueryInvoiceCheckRequest>(
      "QueryInvoiceCheckOperation", operation_steps::kOperationQueryInvoiceCheck, requestId, login, password,
      taxNumber, xmlSignkey, softwareId, invoiceNumber, invoiceDirection, supplierTaxNumber, batchIndex);
}

template <class M>
auto OnlineInvoiceCommunicator<M>::QueryInvoiceChainDigestOperation(
    const Text& requestId, const Text& login, const Text& password, const Text& taxNumber,
    const Text& xmlSignkey, const Text& softwareId, std::int32_t page, const Text& invoiceNumber,
    const Text& invoiceDirection, const Text& chainTaxNumber) const -> Text {
  using namespace operation_steps;
  const Address address = ReadAddress(Settings(), kOperationQueryInvoiceChainDigest);
  typename M::QueryInvoiceChainDigestRequest request;
  FillEnvelope(request, requestId, login, password, taxNumber, xmlSignkey);
  request.software = std::move(*GetSoftwareType<typename M::SoftwareType>(softwareId));
  // The page is stored as given; CheckPage runs on it below only when checking is on.
  request.page = page;
  auto& query = request.invoiceChainQuery.emplace();
  query.invoiceNumber = invoiceNumber;
  query.invoiceDirection =
      ParseDirection<typename M::InvoiceDirectionType>("QueryInvoiceChainDigestOperation", invoiceDirection);
  // The partner's tax number goes into the chain query, separate from the user block's tax number.
  query.taxNumber = chainTaxNumber;
  if (CheckingBeforeSending(Settings())) {
    request_rules::CheckPage(page);
    request_rules::CheckTaxNumber("the partner's tax number (chainTaxNumber)", chainTaxNumber);
  }
  return Send<typename M::QueryInvoiceChainDigestResponse>(address.uri, address.path, request, kNoExchangeKey);
}

template <class M>
auto OnlineInvoiceCommunicator<M>::QueryTransactionListOperation(
    const Text& requestId, const Text& login, const Text& password, const Text& taxNumber,
    const Text& xmlSignkey, const Text& softwareId, std::int32_t page, api::xml::DateTime insDateFrom,
    api::xml::DateTime insDateTo, const Text& requestStatus) const -> Text {
  using namespace operation_steps;
  const Address address = ReadAddress(Settings(), kOperationQueryTransactionList);
  typename M::QueryTransactionListRequest request;
  FillEnvelope(request, requestId, login, password, taxNumber, xmlSignkey);
  request.software = std::move(*GetSoftwareType<typename M::SoftwareType>(softwareId));
  request.page = page;
  // The service takes these times in UTC only; a local time is converted.
  auto& interval = request.insDate.emplace();
  // A time given in local time is sent as the same instant in UTC.
  interval.dateTimeFrom = insDateFrom.ToUniversalTime();
  interval.dateTimeTo = insDateTo.ToUniversalTime();
  // The generation decides how the request status text is carried.
  M::SetRequestStatus(request, requestStatus);
  if (CheckingBeforeSending(Settings())) request_rules::CheckPage(page);
  return Send<typename M::QueryTransactionListResponse>(address.uri, address.path, request, kNoExchangeKey);
}

template <class M>
auto OnlineInvoiceCommunicator<M>::QueryInvoiceDigestOperation(
    const Text& requestId, const Text& login, const Text& password, const Text& taxNumber,
    const Text& xmlSignkey, const Text& softwareId, const Text& invoiceDirection, std::int32_t page,
    const std::optional<InvoiceQueryParams>& invoiceParams) const -> Text {
  using namespace operation_steps;
  const Address address = ReadAddress(Settings(), kOperationQueryInvoiceDigest);
  typename M::QueryInvoiceDigestRequest request;
  FillEnvelope(request, requestId, login, password, taxNumber, xmlSignkey);
  request.software = std::move(*GetSoftwareType<typename M::SoftwareType>(softwareId));
  request.invoiceDirection =
      ParseDirection<typename M::InvoiceDirectionType>("QueryInvoiceDigestOperation", invoiceDirection);
  request.page = page;
  // The parameters are taken as given; nullopt leaves the query parameters out of the request.
  request.invoiceQueryParams = invoiceParams;
  if (CheckingBeforeSending(Settings())) request_rules::CheckPage(page);
  return Send<typename M::QueryInvoiceDigestResponse>(address.uri, address.path, request, kNoExchangeKey);
}

}  // namespace kelvo::Communication::Common
