// The object interface of the API 2.0 communicator: KelvoV2Communicator_*
// (ObjectInterface.h does the work).
#include "Kelvo/Communication.h"
#include "communication/v2/Communicator.h"
#include "entry/ObjectInterface.h"
#include "entry/ServiceArguments.h"

namespace {

// Traits that ObjectInterface is instantiated with: the C++ communicator type whose members the
// exports reach, the opaque C handle type they take and return, and that handle's name as text.
struct V2Interface {
  using Communicator = kelvo::Communication::v2::Communicator;
  using Handle = KelvoV2Communicator;
  // Spelled as the C handle type's name, and held as a string_view over a literal, so it stays
  // valid for the whole program.
  static constexpr std::string_view kHandleName = "KelvoV2Communicator";
};
using Objects = kelvo::entry::ObjectInterface<V2Interface>;
using Communicator = V2Interface::Communicator;

}  // namespace

extern "C" {

// Forwards to Objects::Create with errorText handed on unchanged. The handle it returns is the one
// every other KelvoV2Communicator_ export takes as its first argument.
KELVO_EXPORT KelvoV2Communicator* KELVO_CALL KelvoV2Communicator_Create(char** errorText) {
  return Objects::Create(errorText);
}

// Like Create, but the configuration file path is also passed on, as given, to
// Objects::CreateFromFile.
KELVO_EXPORT KelvoV2Communicator* KELVO_CALL KelvoV2Communicator_CreateFromFile(
    const char* configPath, char** errorText) {
  return Objects::CreateFromFile(configPath, errorText);
}

// Hands the handle to Objects::Destroy and returns nothing, so the caller gets no report of how
// that went.
KELVO_EXPORT void KELVO_CALL KelvoV2Communicator_Destroy(KelvoV2Communicator* communicator) {
  Objects::Destroy(communicator);
}

// Each operation export passes its handle and text arguments unchanged, in its own parameter
// order, to the Objects member of the same name and returns the char* that member gives. Every
// text parameter has the same type, so a reordering on either side would swap values without a
// compile error.
KELVO_EXPORT char* KELVO_CALL KelvoV2Communicator_TokenExchangeOperation(
    KelvoV2Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* softwareId) {
  return Objects::TokenExchangeOperation(communicator, requestId, login, password, taxNumber, xmlSignkey,
                                         exchangeKey, softwareId);
}

// operations and unsecuredxmls are pointer arrays passed through as they are. exchangeToken sits
// between exchangeKey and them, and the token exchange takes no such parameter.
KELVO_EXPORT char* KELVO_CALL KelvoV2Communicator_ManageInvoiceOperation(
    KelvoV2Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* exchangeToken, const char* const* operations, const char* const* unsecuredxmls,
    const char* softwareId) {
  return Objects::ManageInvoiceOperation(communicator, requestId, login, password, taxNumber, xmlSignkey,
                                         exchangeKey, exchangeToken, operations, unsecuredxmls, softwareId);
}

// returnOriginalRequest is a fixed-width int32_t in the C signature and is handed on without
// conversion.
KELVO_EXPORT char* KELVO_CALL KelvoV2Communicator_QueryInvoiceStatusOperation(
    KelvoV2Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* transactionId, int32_t returnOriginalRequest, const char* softwareId) {
  return Objects::QueryInvoiceStatusOperation(communicator, requestId, login, password, taxNumber, xmlSignkey,
                                              exchangeKey, transactionId, returnOriginalRequest, softwareId);
}

// Same parameter list as ManageInvoiceOperation, forwarded to Objects::ManageAnnulmentOperation
// instead.
KELVO_EXPORT char* KELVO_CALL KelvoV2Communicator_ManageAnnulmentOperation(
    KelvoV2Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* exchangeToken, const char* const* operations, const char* const* unsecuredxmls,
    const char* softwareId) {
  return Objects::ManageAnnulmentOperation(communicator, requestId, login, password, taxNumber, xmlSignkey,
                                           exchangeKey, exchangeToken, operations, unsecuredxmls, softwareId);
}

// Ten arguments: returnOriginalRequest stands between transactionId and
// softwareId, as in the API 2.0 communicator, and is not used.
KELVO_EXPORT char* KELVO_CALL KelvoV2Communicator_QueryTaxpayerOperation(
    KelvoV2Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* transactionId, int32_t returnOriginalRequest, const char* softwareId,
    const char* queriedTaxNumber) {
  // The only export here without a matching Objects wrapper. TextOnObject gets the handle and a
  // lambda over a const Communicator, and the lambda runs the communicator's
  // QueryTaxpayerOperation member through Objects::Run with the request ReadTaxpayerQueryV2
  // builds.
  return Objects::TextOnObject(communicator, [&](const Communicator& c) {
    // The arguments are captured by reference and read by ReadTaxpayerQueryV2 only when the lambda
    // runs, not when the export is entered.
    return Objects::Run(c, &Communicator::QueryTaxpayerOperation,
                        kelvo::entry::ReadTaxpayerQueryV2(requestId, login, password, taxNumber, xmlSignkey,
                                                          exchangeKey, transactionId, returnOriginalRequest,
                                                          softwareId, queriedTaxNumber));
  });
}

// From here on, the queries take softwareId straight after xmlSignkey and take no exchangeKey, so
// their parameter order differs from the exports above; batchIndex goes last as an int32_t.
KELVO_EXPORT char* KELVO_CALL KelvoV2Communicator_QueryInvoiceDataOperation(
    KelvoV2Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* softwareId,
    const char* invoiceNumber, const char* invoiceDirection, const char* supplierTaxNumber,
    int32_t batchIndex) {
  return Objects::QueryInvoiceDataOperation(communicator, requestId, login, password, taxNumber, xmlSignkey,
                                            softwareId, invoiceNumber, invoiceDirection, supplierTaxNumber,
                                            batchIndex);
}

// Here page follows invoiceDirection and invoiceParams comes last, all handed on unconverted.
KELVO_EXPORT char* KELVO_CALL KelvoV2Communicator_QueryInvoiceDigestOperation(
    KelvoV2Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* softwareId,
    const char* invoiceDirection, int32_t page, const char* invoiceParams) {
  return Objects::QueryInvoiceDigestOperation(communicator, requestId, login, password, taxNumber, xmlSignkey,
                                              softwareId, invoiceDirection, page, invoiceParams);
}

// Same parameter list as QueryInvoiceDataOperation, forwarded to
// Objects::QueryInvoiceCheckOperation.
KELVO_EXPORT char* KELVO_CALL KelvoV2Communicator_QueryInvoiceCheckOperation(
    KelvoV2Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* softwareId,
    const char* invoiceNumber, const char* invoiceDirection, const char* supplierTaxNumber,
    int32_t batchIndex) {
  return Objects::QueryInvoiceCheckOperation(communicator, requestId, login, password, taxNumber, xmlSignkey,
                                             softwareId, invoiceNumber, invoiceDirection, supplierTaxNumber,
                                             batchIndex);
}

// Here page comes before the invoice fields, unlike the digest query, where it follows
// invoiceDirection.
KELVO_EXPORT char* KELVO_CALL KelvoV2Communicator_QueryInvoiceChainDigestOperation(
    KelvoV2Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* softwareId,
    int32_t page, const char* invoiceNumber, const char* invoiceDirection, const char* chainTaxNumber) {
  return Objects::QueryInvoiceChainDigestOperation(communicator, requestId, login, password, taxNumber,
                                                   xmlSignkey, softwareId, page, invoiceNumber,
                                                   invoiceDirection, chainTaxNumber);
}

// insDateFrom, insDateTo and requestStatus are passed on as text; nothing here parses them.
KELVO_EXPORT char* KELVO_CALL KelvoV2Communicator_QueryTransactionListOperation(
    KelvoV2Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* softwareId,
    int32_t page, const char* insDateFrom, const char* insDateTo, const char* requestStatus) {
  return Objects::QueryTransactionListOperation(communicator, requestId, login, password, taxNumber,
                                                xmlSignkey, softwareId, page, insDateFrom, insDateTo,
                                                requestStatus);
}

// Returns an int32_t rather than text; showInConsole is an int32_t flag handed on unconverted.
KELVO_EXPORT int32_t KELVO_CALL KelvoV2Communicator_Logger(KelvoV2Communicator* communicator,
                                                           const char* lines, const char* path,
                                                           int32_t showInConsole) {
  return Objects::Logger(communicator, lines, path, showInConsole);
}

// The hashing exports take the handle and one text argument s, forwarded as is.
KELVO_EXPORT char* KELVO_CALL KelvoV2Communicator_GenerateSHA512Hash(
    KelvoV2Communicator* communicator, const char* s) {
  return Objects::GenerateSHA512Hash(communicator, s);
}

KELVO_EXPORT char* KELVO_CALL KelvoV2Communicator_GenerateSHA3_512Hash(
    KelvoV2Communicator* communicator, const char* s) {
  return Objects::GenerateSHA3_512Hash(communicator, s);
}

// requestId, timestamp and xmlSignkey reach Objects::GenerateRequestSignature in the same order.
KELVO_EXPORT char* KELVO_CALL KelvoV2Communicator_GenerateRequestSignature(
    KelvoV2Communicator* communicator, const char* requestId, const char* timestamp,
    const char* xmlSignkey) {
  return Objects::GenerateRequestSignature(communicator, requestId, timestamp, xmlSignkey);
}

// Same as GenerateRequestSignature, with the invoiceElements pointer array added last and passed
// through untouched.
KELVO_EXPORT char* KELVO_CALL KelvoV2Communicator_GenerateRequestSignatureWithItems(
    KelvoV2Communicator* communicator, const char* requestId, const char* timestamp,
    const char* xmlSignkey, const char* const* invoiceElements) {
  return Objects::GenerateRequestSignatureWithItems(communicator, requestId, timestamp, xmlSignkey,
                                                    invoiceElements);
}

}  // extern "C"
