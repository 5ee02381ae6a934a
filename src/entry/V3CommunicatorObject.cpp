// The object interface of the API 3.0 communicator: KelvoV3Communicator_*
// (ObjectInterface.h does the work).
#include "Kelvo/Communication.h"
#include "communication/v3/Communicator.h"
#include "entry/ObjectInterface.h"
#include "entry/ServiceArguments.h"

namespace {

// Traits for ObjectInterface: the API 3.0 communicator type, the opaque KelvoV3Communicator handle
// the exports trade in, and the handle's name as text. They have the same shape as the V2 traits,
// so one template serves both.
struct V3Interface {
  using Communicator = kelvo::Communication::v3::Communicator;
  using Handle = KelvoV3Communicator;
  // Matches the C handle type's spelling, and as a string_view over a literal it is valid for the
  // program's lifetime.
  static constexpr std::string_view kHandleName = "KelvoV3Communicator";
};
using Objects = kelvo::entry::ObjectInterface<V3Interface>;
using Communicator = V3Interface::Communicator;

}  // namespace

extern "C" {

// Returns a new handle from Objects::Create, with errorText handed on unchanged.
KELVO_EXPORT KelvoV3Communicator* KELVO_CALL KelvoV3Communicator_Create(char** errorText) {
  return Objects::Create(errorText);
}

// Takes a configuration file path as well and forwards both to Objects::CreateFromFile.
KELVO_EXPORT KelvoV3Communicator* KELVO_CALL KelvoV3Communicator_CreateFromFile(
    const char* configPath, char** errorText) {
  return Objects::CreateFromFile(configPath, errorText);
}

// Passes the handle to Objects::Destroy; there is no return value to report a failure.
KELVO_EXPORT void KELVO_CALL KelvoV3Communicator_Destroy(KelvoV3Communicator* communicator) {
  Objects::Destroy(communicator);
}

// The operation exports mirror the V2 ones one for one, except QueryTaxpayerOperation. Each passes
// its arguments unchanged and in order to the Objects member of the same name, so its parameter
// list must keep matching that member's, text for text.
KELVO_EXPORT char* KELVO_CALL KelvoV3Communicator_TokenExchangeOperation(
    KelvoV3Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* softwareId) {
  return Objects::TokenExchangeOperation(communicator, requestId, login, password, taxNumber, xmlSignkey,
                                         exchangeKey, softwareId);
}

// exchangeToken and the operations and unsecuredxmls pointer arrays follow exchangeKey; the arrays
// are forwarded as pointers, neither copied nor walked here.
KELVO_EXPORT char* KELVO_CALL KelvoV3Communicator_ManageInvoiceOperation(
    KelvoV3Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* exchangeToken, const char* const* operations, const char* const* unsecuredxmls,
    const char* softwareId) {
  return Objects::ManageInvoiceOperation(communicator, requestId, login, password, taxNumber, xmlSignkey,
                                         exchangeKey, exchangeToken, operations, unsecuredxmls, softwareId);
}

// returnOriginalRequest stays an int32_t across the C boundary and reaches Objects unconverted.
KELVO_EXPORT char* KELVO_CALL KelvoV3Communicator_QueryInvoiceStatusOperation(
    KelvoV3Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* transactionId, int32_t returnOriginalRequest, const char* softwareId) {
  return Objects::QueryInvoiceStatusOperation(communicator, requestId, login, password, taxNumber, xmlSignkey,
                                              exchangeKey, transactionId, returnOriginalRequest, softwareId);
}

// The parameter list is identical to ManageInvoiceOperation's; only the Objects member differs.
KELVO_EXPORT char* KELVO_CALL KelvoV3Communicator_ManageAnnulmentOperation(
    KelvoV3Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* exchangeToken, const char* const* operations, const char* const* unsecuredxmls,
    const char* softwareId) {
  return Objects::ManageAnnulmentOperation(communicator, requestId, login, password, taxNumber, xmlSignkey,
                                           exchangeKey, exchangeToken, operations, unsecuredxmls, softwareId);
}

// Unlike the V2 export, this one has no returnOriginalRequest: softwareId follows transactionId
// directly and queriedTaxNumber comes last. A caller written for the V2 signature would therefore
// have its arguments shifted by one.
KELVO_EXPORT char* KELVO_CALL KelvoV3Communicator_QueryTaxpayerOperation(
    KelvoV3Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* transactionId, const char* softwareId, const char* queriedTaxNumber) {
  // Builds the call itself: TextOnObject receives the handle and a lambda over a const
  // Communicator. The lambda runs QueryTaxpayerOperation through Objects::Run on the request
  // ReadTaxpayerQuery assembles from the arguments, which are captured by reference.
  return Objects::TextOnObject(communicator, [&](const Communicator& c) {
    return Objects::Run(c, &Communicator::QueryTaxpayerOperation,
                        kelvo::entry::ReadTaxpayerQuery(requestId, login, password, taxNumber, xmlSignkey,
                                                        exchangeKey, transactionId, softwareId,
                                                        queriedTaxNumber));
  });
}

// The query exports from here take softwareId right after xmlSignkey and take no exchangeKey;
// invoice data and invoice check both end with batchIndex.
KELVO_EXPORT char* KELVO_CALL KelvoV3Communicator_QueryInvoiceDataOperation(
    KelvoV3Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* softwareId,
    const char* invoiceNumber, const char* invoiceDirection, const char* supplierTaxNumber,
    int32_t batchIndex) {
  return Objects::QueryInvoiceDataOperation(communicator, requestId, login, password, taxNumber, xmlSignkey,
                                            softwareId, invoiceNumber, invoiceDirection, supplierTaxNumber,
                                            batchIndex);
}

// invoiceDirection precedes page, and invoiceParams closes the list.
KELVO_EXPORT char* KELVO_CALL KelvoV3Communicator_QueryInvoiceDigestOperation(
    KelvoV3Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* softwareId,
    const char* invoiceDirection, int32_t page, const char* invoiceParams) {
  return Objects::QueryInvoiceDigestOperation(communicator, requestId, login, password, taxNumber, xmlSignkey,
                                              softwareId, invoiceDirection, page, invoiceParams);
}

KELVO_EXPORT char* KELVO_CALL KelvoV3Communicator_QueryInvoiceCheckOperation(
    KelvoV3Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* softwareId,
    const char* invoiceNumber, const char* invoiceDirection, const char* supplierTaxNumber,
    int32_t batchIndex) {
  return Objects::QueryInvoiceCheckOperation(communicator, requestId, login, password, taxNumber, xmlSignkey,
                                             softwareId, invoiceNumber, invoiceDirection, supplierTaxNumber,
                                             batchIndex);
}

// page sits before invoiceNumber here, whereas the digest query has it after invoiceDirection.
KELVO_EXPORT char* KELVO_CALL KelvoV3Communicator_QueryInvoiceChainDigestOperation(
    KelvoV3Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* softwareId,
    int32_t page, const char* invoiceNumber, const char* invoiceDirection, const char* chainTaxNumber) {
  return Objects::QueryInvoiceChainDigestOperation(communicator, requestId, login, password, taxNumber,
                                                   xmlSignkey, softwareId, page, invoiceNumber,
                                                   invoiceDirection, chainTaxNumber);
}

// The date bounds and requestStatus go through as text, unparsed here.
KELVO_EXPORT char* KELVO_CALL KelvoV3Communicator_QueryTransactionListOperation(
    KelvoV3Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* softwareId,
    int32_t page, const char* insDateFrom, const char* insDateTo, const char* requestStatus) {
  return Objects::QueryTransactionListOperation(communicator, requestId, login, password, taxNumber,
                                                xmlSignkey, softwareId, page, insDateFrom, insDateTo,
                                                requestStatus);
}

// The only export in this file that returns an int32_t, passed back just as Objects::Logger gives
// it.
KELVO_EXPORT int32_t KELVO_CALL KelvoV3Communicator_Logger(KelvoV3Communicator* communicator,
                                                           const char* lines, const char* path,
                                                           int32_t showInConsole) {
  return Objects::Logger(communicator, lines, path, showInConsole);
}

// The SHA-512 and SHA3-512 exports take the handle and a single string s.
KELVO_EXPORT char* KELVO_CALL KelvoV3Communicator_GenerateSHA512Hash(
    KelvoV3Communicator* communicator, const char* s) {
  return Objects::GenerateSHA512Hash(communicator, s);
}

KELVO_EXPORT char* KELVO_CALL KelvoV3Communicator_GenerateSHA3_512Hash(
    KelvoV3Communicator* communicator, const char* s) {
  return Objects::GenerateSHA3_512Hash(communicator, s);
}

// requestId, timestamp and xmlSignkey are forwarded in this order.
KELVO_EXPORT char* KELVO_CALL KelvoV3Communicator_GenerateRequestSignature(
    KelvoV3Communicator* communicator, const char* requestId, const char* timestamp,
    const char* xmlSignkey) {
  return Objects::GenerateRequestSignature(communicator, requestId, timestamp, xmlSignkey);
}

// Adds the invoiceElements pointer array to GenerateRequestSignature's arguments and forwards it
// untouched.
KELVO_EXPORT char* KELVO_CALL KelvoV3Communicator_GenerateRequestSignatureWithItems(
    KelvoV3Communicator* communicator, const char* requestId, const char* timestamp,
    const char* xmlSignkey, const char* const* invoiceElements) {
  return Objects::GenerateRequestSignatureWithItems(communicator, requestId, timestamp, xmlSignkey,
                                                    invoiceElements);
}

}  // extern "C"
