#pragma once
// The API 3.0 communicator: token exchange with decryption of the exchange
// token, invoice submission, technical annulment, transaction status query,
// taxpayer query, invoice data and invoice digest queries.
//
// The operations, their arguments, failures and threading are those of
// Common::OnlineInvoiceCommunicator (OnlineInvoiceCommunicator.h), built with
// the API 3.0 message classes. The API 3.0 envelope: a header with
// requestVersion "3.0" and headerVersion "1.0", a user block whose digests
// carry their algorithm as cryptoType ("SHA-512", "SHA3-512").
#include "api/v3/Messages.h"
#include "api/v3/documents/Documents.h"
#include "communication/OnlineInvoiceCommunicator.h"
#include "communication/TokenExchangeResponseExt.h"

namespace kelvo::Communication::v3 {

// The answer of a token exchange with the decrypted token added.
using TokenExchangeResponseExt = Common::TokenExchangeResponseExt<api::v3::TokenExchangeResponse>;

// The API 3.0 message classes the operations build and read.
struct Messages {
  using BasicHeaderType = api::v3::BasicHeaderType;
  using UserHeaderType = api::v3::UserHeaderType;
  using SoftwareType = api::v3::SoftwareType;
  using SoftwareOperationType = api::v3::SoftwareOperationType;
  using TokenExchangeRequest = api::v3::TokenExchangeRequest;
  using TokenExchangeResponse = api::v3::TokenExchangeResponse;
  using TokenExchangeResponseExt = v3::TokenExchangeResponseExt;
  using ManageInvoiceRequest = api::v3::ManageInvoiceRequest;
  using ManageInvoiceResponse = api::v3::ManageInvoiceResponse;
  using ManageInvoiceOperationType = api::v3::ManageInvoiceOperationType;
  using ManageAnnulmentRequest = api::v3::ManageAnnulmentRequest;
  using ManageAnnulmentResponse = api::v3::ManageAnnulmentResponse;
  using ManageAnnulmentOperationType = api::v3::ManageAnnulmentOperationType;
  using QueryTransactionStatusRequest = api::v3::QueryTransactionStatusRequest;
  using QueryTransactionStatusResponse = api::v3::QueryTransactionStatusResponse;
  using QueryTaxpayerRequest = api::v3::QueryTaxpayerRequest;
  using QueryTaxpayerResponse = api::v3::QueryTaxpayerResponse;
  using QueryInvoiceDataRequest = api::v3::QueryInvoiceDataRequest;
  using QueryInvoiceDataResponse = api::v3::QueryInvoiceDataResponse;
  using InvoiceDirectionType = api::v3::InvoiceDirectionType;
  using QueryInvoiceDigestRequest = api::v3::QueryInvoiceDigestRequest;
  using QueryInvoiceDigestResponse = api::v3::QueryInvoiceDigestResponse;
  using InvoiceQueryParamsType = api::v3::InvoiceQueryParamsType;
  using QueryInvoiceCheckRequest = api::v3::QueryInvoiceCheckRequest;
  using QueryInvoiceCheckResponse = api::v3::QueryInvoiceCheckResponse;
  using QueryInvoiceChainDigestRequest = api::v3::QueryInvoiceChainDigestRequest;
  using QueryInvoiceChainDigestResponse = api::v3::QueryInvoiceChainDigestResponse;
  using QueryTransactionListRequest = api::v3::QueryTransactionListRequest;
  using QueryTransactionListResponse = api::v3::QueryTransactionListResponse;
  using InvoiceDocument = api::v3::InvoiceData;
  using AnnulmentDocument = api::v3::InvoiceAnnulment;
  using GeneralExceptionResponse = api::v3::GeneralExceptionResponse;
  using GeneralErrorResponse = api::v3::GeneralErrorResponse;

  // An optional value with a presence flag: written only when asked for.
  static void SetReturnOriginalRequest(QueryTransactionStatusRequest& request, bool ask) {
    request.returnOriginalRequest = ask;
    request.returnOriginalRequestSpecified = ask;
  }
  // A RequestStatusType member text, or none for transactions of any state.
  static void SetRequestStatus(QueryTransactionListRequest& request, const std::optional<std::string>& text);
  // A document that is itself the electronic invoice (completenessIndicator
  // true) is sent with electronicInvoiceHash: the SHA3-512 hex digest text,
  // cryptoType "SHA3-512", of the invoiceData base64 text as sent.
  static void AddElectronicInvoiceHash(api::v3::InvoiceOperationType& item, std::string_view document);
};

}  // namespace kelvo::Communication::v3

namespace kelvo::Communication::Common {
extern template class OnlineInvoiceCommunicator<v3::Messages>;
}

namespace kelvo::Communication::v3 {

class Communicator : public Common::OnlineInvoiceCommunicator<Messages> {
 public:
  // Reads the configuration file of the current working folder (see
  // BaseCommunicator); throws ConfigurationError when it cannot serve.
  Communicator() = default;
  // Reads the configuration file at configurationPath instead.
  explicit Communicator(const std::string& configurationPath)
      : OnlineInvoiceCommunicator(configurationPath) {}

 protected:
  void FillHeaderType(api::xml::MessageObject& headerType, const Text& requestId) const override;
  void FillUserHeaderType(api::xml::MessageObject& userHeaderType, const Text& login,
                          const Text& taxNumber, const Text& password,
                          const Text& requestSignature) const override;
};

}  // namespace kelvo::Communication::v3
