#pragma once
// The API 2.0 communicator: the operations of the API 3.0 communicator, with
// the same arguments (QueryTaxpayerOperation takes one more), the same
// building steps and the same failures (Common::OnlineInvoiceCommunicator,
// OnlineInvoiceCommunicator.h), built with the API 2.0 message classes.
//
// The API 2.0 envelope: a header of three elements (requestId, timestamp,
// requestVersion "2.0"; headerVersion is not written), a user block whose
// digests are plain hex texts without an algorithm attribute, and the
// software block on the request itself. returnOriginalRequest of the status
// query is written only when true.
//
// The service stopped accepting API 2.0 data in 2021: the configuration must
// name an API 2.0 service (osaUri and the operation paths), which today is
// the local simulator.
#include "api/v2/Messages.h"
#include "api/v2/documents/Documents.h"
#include "communication/OnlineInvoiceCommunicator.h"
#include "communication/TokenExchangeResponseExt.h"

namespace kelvo::Communication::v2 {

// The answer of a token exchange with the decrypted token added.
using TokenExchangeResponseExt = Common::TokenExchangeResponseExt<api::v2::TokenExchangeResponse>;

// The API 2.0 message classes the operations build and read.
struct Messages {
  using BasicHeaderType = api::v2::BasicHeaderType;
  using UserHeaderType = api::v2::UserHeaderType;
  using SoftwareType = api::v2::SoftwareType;
  using SoftwareOperationType = api::v2::SoftwareOperationType;
  using TokenExchangeRequest = api::v2::TokenExchangeRequest;
  using TokenExchangeResponse = api::v2::TokenExchangeResponse;
  using TokenExchangeResponseExt = v2::TokenExchangeResponseExt;
  using ManageInvoiceRequest = api::v2::ManageInvoiceRequest;
  using ManageInvoiceResponse = api::v2::ManageInvoiceResponse;
  using ManageInvoiceOperationType = api::v2::ManageInvoiceOperationType;
  using ManageAnnulmentRequest = api::v2::ManageAnnulmentRequest;
  using ManageAnnulmentResponse = api::v2::ManageAnnulmentResponse;
  using ManageAnnulmentOperationType = api::v2::ManageAnnulmentOperationType;
  using QueryTransactionStatusRequest = api::v2::QueryTransactionStatusRequest;
  using QueryTransactionStatusResponse = api::v2::QueryTransactionStatusResponse;
  using QueryTaxpayerRequest = api::v2::QueryTaxpayerRequest;
  using QueryTaxpayerResponse = api::v2::QueryTaxpayerResponse;
  using QueryInvoiceDataRequest = api::v2::QueryInvoiceDataRequest;
  using QueryInvoiceDataResponse = api::v2::QueryInvoiceDataResponse;
  using InvoiceDirectionType = api::v2::InvoiceDirectionType;
  using QueryInvoiceDigestRequest = api::v2::QueryInvoiceDigestRequest;
  using QueryInvoiceDigestResponse = api::v2::QueryInvoiceDigestResponse;
  using InvoiceQueryParamsType = api::v2::InvoiceQueryParamsType;
  using QueryInvoiceCheckRequest = api::v2::QueryInvoiceCheckRequest;
  using QueryInvoiceCheckResponse = api::v2::QueryInvoiceCheckResponse;
  using QueryInvoiceChainDigestRequest = api::v2::QueryInvoiceChainDigestRequest;
  using QueryInvoiceChainDigestResponse = api::v2::QueryInvoiceChainDigestResponse;
  using QueryTransactionListRequest = api::v2::QueryTransactionListRequest;
  using QueryTransactionListResponse = api::v2::QueryTransactionListResponse;
  using InvoiceDocument = api::v2::InvoiceData;
  using AnnulmentDocument = api::v2::InvoiceAnnulment;
  using GeneralExceptionResponse = api::v2::GeneralExceptionResponse;
  using GeneralErrorResponse = api::v2::GeneralErrorResponse;

  // A boolean with the declared default false and no presence flag: the
  // element is written only when it is true.
  static void SetReturnOriginalRequest(QueryTransactionStatusRequest& request, bool ask) {
    request.returnOriginalRequest = ask;
  }
  // The API 2.0 transaction list has no request status: none is the only
  // value it can send; any other throws std::invalid_argument.
  static void SetRequestStatus(QueryTransactionListRequest& request, const std::optional<std::string>& text);
  // API 2.0 invoices have no electronicInvoiceHash.
  static void AddElectronicInvoiceHash(api::v2::InvoiceOperationType& /*item*/, std::string_view /*document*/) {}
};

}  // namespace kelvo::Communication::v2

namespace kelvo::Communication::Common {
extern template class OnlineInvoiceCommunicator<v2::Messages>;
}

namespace kelvo::Communication::v2 {

class Communicator : public Common::OnlineInvoiceCommunicator<Messages> {
 public:
  // Reads the configuration file of the current working folder (see
  // BaseCommunicator); throws ConfigurationError when it cannot serve.
  Communicator() = default;
  // Reads the configuration file at configurationPath instead.
  explicit Communicator(const std::string& configurationPath)
      : OnlineInvoiceCommunicator(configurationPath) {}

  // Asks about the taxpayer queriedTaxNumber; taxNumber is the querying
  // taxpayer's. Unlike its API 3.0 namesake it takes returnOriginalRequest
  // between transactionId and softwareId (hosts pass arguments by position);
  // exchangeKey, transactionId and returnOriginalRequest are not used.
  Text QueryTaxpayerOperation(const Text& requestId, const Text& login, const Text& password,
                              const Text& taxNumber, const Text& xmlSignkey, const Text& exchangeKey,
                              const Text& transactionId, bool returnOriginalRequest,
                              const Text& softwareId, const Text& queriedTaxNumber) const;

 protected:
  void FillHeaderType(api::xml::MessageObject& headerType, const Text& requestId) const override;
  void FillUserHeaderType(api::xml::MessageObject& userHeaderType, const Text& login,
                          const Text& taxNumber, const Text& password,
                          const Text& requestSignature) const override;
};

}  // namespace kelvo::Communication::v2
