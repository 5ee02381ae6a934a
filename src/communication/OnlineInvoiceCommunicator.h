#pragma once
// The operations that the API 3.0 and API 2.0 communicators share: token
// exchange with decryption of the exchange token, invoice submission,
// technical annulment, transaction status query, taxpayer query, invoice data
// and invoice digest queries. Both generations build every request in the
// same steps and the same order; they differ in their message classes, which
// the Messages record names, and in the header and user blocks, which each
// generation fills in its own hooks FillHeaderType and FillUserHeaderType.
//
// Messages names the generation's classes (api::v3 or api::v2):
//   BasicHeaderType, UserHeaderType, SoftwareType, SoftwareOperationType,
//   TokenExchangeRequest, TokenExchangeResponse, TokenExchangeResponseExt,
//   ManageInvoiceRequest, ManageInvoiceResponse, ManageInvoiceOperationType,
//   ManageAnnulmentRequest, ManageAnnulmentResponse, ManageAnnulmentOperationType,
//   QueryTransactionStatusRequest, QueryTransactionStatusResponse,
//   QueryTaxpayerRequest, QueryTaxpayerResponse,
//   QueryInvoiceDataRequest, QueryInvoiceDataResponse, InvoiceDirectionType,
//   QueryInvoiceDigestRequest, QueryInvoiceDigestResponse, InvoiceQueryParamsType,
//   QueryInvoiceCheckRequest, QueryInvoiceCheckResponse,
//   QueryInvoiceChainDigestRequest, QueryInvoiceChainDigestResponse,
//   QueryTransactionListRequest, QueryTransactionListResponse,
//   GeneralExceptionResponse, GeneralErrorResponse,
//   InvoiceDocument, AnnulmentDocument (the document classes of the
//   generation's invoices and annulments);
// and the steps whose data differs:
//   static void SetReturnOriginalRequest(QueryTransactionStatusRequest&, bool ask);
//   static void SetRequestStatus(QueryTransactionListRequest&, const std::optional<std::string>& text);
//   static void AddElectronicInvoiceHash(InvoiceOperationType& item, std::string_view document);
//
// Every operation reads its settings, builds its request (header, request
// signature, user block, software block, its own body) and hands it to the
// request pipeline. Failures while the request is built are thrown to the
// caller, before anything is sent: ConfigurationError for a missing or
// unusable setting (softwareOperation naming neither member included),
// EnumerationTextError for an operation or direction text that names no
// member, MissingArgumentError for an absent or too short list, an absent
// list entry or an absent direction, LogWriteError when the signature base
// cannot be logged (all derive from std::runtime_error).
// Once the pipeline runs, failures are logged and the result is empty.
//
// A communicator changes no state of its own after construction, so any
// number of threads may run operations on one communicator at once.
//
// The member definitions are in OnlineInvoiceOperations.h; each generation
// instantiates the class once, in its Communicator.cpp.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "communication/BaseCommunicator.h"

namespace kelvo::Communication::Common {

template <class Messages>
class OnlineInvoiceCommunicator : public BaseCommunicator {
 public:
  using Text = std::optional<std::string>;
  using TextList = std::optional<std::vector<std::optional<std::string>>>;
  using MessageClasses = Messages;
  using InvoiceQueryParams = typename Messages::InvoiceQueryParamsType;

  // Asks for a data-exchange token; the result string carries the answer with
  // the decrypted token as its last element decodedExchangeToken. Only this
  // operation uses exchangeKey: as the AES key of the decryption.
  Text TokenExchangeOperation(const Text& requestId, const Text& login, const Text& password,
                              const Text& taxNumber, const Text& xmlSignkey,
                              const Text& exchangeKey, const Text& softwareId) const;

  // Submits the invoice documents (XML texts, any text is accepted) with one
  // operation text per document ("CREATE", "MODIFY", "STORNO" or 0, 1, 2);
  // operation texts beyond the documents are ignored. exchangeKey is not used.
  // An API 3.0 document that is itself the electronic invoice
  // (completenessIndicator true) is sent with its electronicInvoiceHash.
  // With the setting compressContent true every document is sent as its
  // gzip stream and compressedContent true; the operation hash and the
  // electronicInvoiceHash cover the base64 text of the compressed bytes.
  Text ManageInvoiceOperation(const Text& requestId, const Text& login, const Text& password,
                              const Text& taxNumber, const Text& xmlSignkey,
                              const Text& exchangeKey, const Text& exchangeToken,
                              const TextList& operations, const TextList& unsecuredxmls,
                              const Text& softwareId) const;

  // Asks for the processing state of a transaction; returnOriginalRequest
  // asks for the submitted data too. exchangeKey is not used.
  Text QueryInvoiceStatusOperation(const Text& requestId, const Text& login, const Text& password,
                                   const Text& taxNumber, const Text& xmlSignkey,
                                   const Text& exchangeKey, const Text& transactionId,
                                   bool returnOriginalRequest, const Text& softwareId) const;

  // Submits technical annulment documents, one operation text ("ANNUL" or 0)
  // per document. exchangeKey is not used.
  Text ManageAnnulmentOperation(const Text& requestId, const Text& login, const Text& password,
                                const Text& taxNumber, const Text& xmlSignkey,
                                const Text& exchangeKey, const Text& exchangeToken,
                                const TextList& operations, const TextList& unsecuredxmls,
                                const Text& softwareId) const;

  // Asks about the taxpayer queriedTaxNumber; taxNumber is the querying
  // taxpayer's. exchangeKey and transactionId are not used.
  Text QueryTaxpayerOperation(const Text& requestId, const Text& login, const Text& password,
                              const Text& taxNumber, const Text& xmlSignkey,
                              const Text& exchangeKey, const Text& transactionId,
                              const Text& softwareId, const Text& queriedTaxNumber) const;

  // Asks for one invoice by number and direction ("INBOUND", "OUTBOUND" or 0,
  // 1). supplierTaxNumber is sent only for INBOUND; batchIndex -1 means none.
  Text QueryInvoiceDataOperation(const Text& requestId, const Text& login, const Text& password,
                                 const Text& taxNumber, const Text& xmlSignkey,
                                 const Text& softwareId, const Text& invoiceNumber,
                                 const Text& invoiceDirection, const Text& supplierTaxNumber,
                                 std::int32_t batchIndex) const;

  // Asks for one page of invoice digests. The query goes to the path of the
  // setting operationQueryInvoiceDigest. invoiceParams is placed in the
  // request unchanged; none leaves invoiceQueryParams out.
  Text QueryInvoiceDigestOperation(const Text& requestId, const Text& login, const Text& password,
                                   const Text& taxNumber, const Text& xmlSignkey,
                                   const Text& softwareId, const Text& invoiceDirection,
                                   std::int32_t page,
                                   const std::optional<InvoiceQueryParams>& invoiceParams) const;

  // Whether the service knows one invoice: the arguments of
  // QueryInvoiceDataOperation, answered by invoiceCheckResult.
  Text QueryInvoiceCheckOperation(const Text& requestId, const Text& login, const Text& password,
                                  const Text& taxNumber, const Text& xmlSignkey,
                                  const Text& softwareId, const Text& invoiceNumber,
                                  const Text& invoiceDirection, const Text& supplierTaxNumber,
                                  std::int32_t batchIndex) const;

  // One page of the modification chain of an invoice: the invoice of that
  // number and direction and the invoices modifying it. chainTaxNumber is the
  // partner's tax number (the customer's for OUTBOUND, the supplier's for
  // INBOUND); none leaves it out.
  Text QueryInvoiceChainDigestOperation(const Text& requestId, const Text& login, const Text& password,
                                        const Text& taxNumber, const Text& xmlSignkey,
                                        const Text& softwareId, std::int32_t page,
                                        const Text& invoiceNumber, const Text& invoiceDirection,
                                        const Text& chainTaxNumber) const;

  // One page of the transactions the service received from insDateFrom to
  // insDateTo: how a host finds the transaction of a submission whose answer
  // it lost. Both times are sent in UTC (a local or unspecified one is
  // taken as the host's local time and converted). requestStatus names a RequestStatusType member (RECEIVED,
  // PROCESSING, SAVED, FINISHED, NOTIFIED) to list only those, or none.
  Text QueryTransactionListOperation(const Text& requestId, const Text& login, const Text& password,
                                     const Text& taxNumber, const Text& xmlSignkey,
                                     const Text& softwareId, std::int32_t page,
                                     api::xml::DateTime insDateFrom, api::xml::DateTime insDateTo,
                                     const Text& requestStatus) const;

  // The request signature, as BaseCommunicator computes it.
  std::string GenerateRequestSignature(const Text& requestId, api::xml::DateTime timestamp,
                                       const Text& xmlSignkey) const override;
  std::string GenerateRequestSignature(const Text& requestId, api::xml::DateTime timestamp,
                                       const Text& xmlSignkey,
                                       const TextList& invoiceElements) const override;

 protected:
  // Reads the configuration file of the current working folder (see
  // BaseCommunicator); throws ConfigurationError when it cannot serve.
  OnlineInvoiceCommunicator() = default;
  // Reads the configuration file at configurationPath instead.
  explicit OnlineInvoiceCommunicator(const std::string& configurationPath)
      : BaseCommunicator(configurationPath) {}

  // The software block from the configuration; the caller's softwareId when
  // it is given (an empty one included).
  void FillSoftwareType(api::xml::MessageObject& softwareType, const Text& softwareId) const override;
  // Replaces a token-exchange answer by a TokenExchangeResponseExt carrying
  // the decrypted token; leaves every other answer untouched. Throws when the
  // token cannot be decrypted (the pipeline logs it).
  void IsResponseTokenExchangeResponse(std::unique_ptr<api::xml::MessageObject>& responseObj,
                                       const Text& exchangeKey) const override;

  // The block a hook was handed, as the class the generation expects; throws
  // std::invalid_argument naming both classes when it is another.
  template <class Block>
  static Block& BlockAs(api::xml::MessageObject& block, std::string_view hook) {
    auto* typed = dynamic_cast<Block*>(&block);
    if (typed == nullptr) {
      throw std::invalid_argument(std::string(hook) + " expects a block of class " +
                                  std::string(Block::Info().name) + ", not " +
                                  std::string(block.GetClassInfo().name));
    }
    return *typed;
  }

 private:
  // The header, the request signature (logging the signature base), the user
  // block, in this order, for requests signed without per-item values.
  template <class Request>
  void FillEnvelope(Request& request, const Text& requestId, const Text& login,
                    const Text& password, const Text& taxNumber, const Text& xmlSignkey) const;
  // The header, the software block and the exchange token of a submission,
  // in this order; its items and user block follow.
  template <class Request>
  void StartSubmission(Request& request, const Text& requestId, const Text& exchangeToken,
                       const Text& softwareId) const;
  // The user block of a submission, whose header and items are built: the
  // request signature with the operation hashes (logging the signature base).
  template <class Request>
  void SignSubmission(Request& request, const Text& requestId, const Text& login,
                      const Text& password, const Text& taxNumber, const Text& xmlSignkey,
                      const std::vector<std::optional<std::string>>& operationHashes) const;
  // The invoice data query and the invoice check: one invoice by number.
  template <class Response, class Request>
  Text QueryOneInvoice(std::string_view operationName, std::string_view pathKey, const Text& requestId,
                       const Text& login, const Text& password, const Text& taxNumber,
                       const Text& xmlSignkey, const Text& softwareId, const Text& invoiceNumber,
                       const Text& invoiceDirection, const Text& supplierTaxNumber,
                       std::int32_t batchIndex) const;
  // Hands the request to the pipeline with the generation's error classes.
  // Token exchange and queries are safe to repeat (retryQueries); a
  // submission never is.
  template <class Response, class Request>
  Text Send(const std::string& uri, const std::string& path, const Request& request, const Text& exchangeKey,
            Repetition repetition = Repetition::SafeToRepeat) const;
};

}  // namespace kelvo::Communication::Common
