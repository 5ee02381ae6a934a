// The object interface of the legacy API 1.x communicator:
// KelvoLegacyCommunicator_* (ObjectInterface.h does the work).
#include "Kelvo/Communication.h"
#include "communication/legacy/Communicator.h"
#include "entry/ObjectInterface.h"

namespace {

// The three names ObjectInterface requires for the legacy communicator.
struct LegacyInterface {
  using Communicator = kelvo::Communication::Communicator;
  using Handle = KelvoLegacyCommunicator;
  // This name appears in the error for a handle that is not live, for example "not a live
  // KelvoLegacyCommunicator (never created, or already destroyed)".
  static constexpr std::string_view kHandleName = "KelvoLegacyCommunicator";
};
using Objects = kelvo::entry::ObjectInterface<LegacyInterface>;

}  // namespace

extern "C" {

// Returns null on failure. *errorText is cleared first and then receives the reason when the host
// passed it. Construction failures are not logged.
KELVO_EXPORT KelvoLegacyCommunicator* KELVO_CALL KelvoLegacyCommunicator_Create(char** errorText) {
  return Objects::Create(errorText);
}

// A null configPath is refused as missing; the path is converted like any other host string.
KELVO_EXPORT KelvoLegacyCommunicator* KELVO_CALL KelvoLegacyCommunicator_CreateFromFile(
    const char* configPath, char** errorText) {
  return Objects::CreateFromFile(configPath, errorText);
}

// Removes the handle from the registry and swallows any failure; later calls with the handle fail
// as not live.
KELVO_EXPORT void KELVO_CALL KelvoLegacyCommunicator_Destroy(KelvoLegacyCommunicator* communicator) {
  Objects::Destroy(communicator);
}

// Arguments are read first to last, so the first bad one is reported. The result is a host-owned
// string, or null after a failure logged through the communicator.
KELVO_EXPORT char* KELVO_CALL KelvoLegacyCommunicator_TokenExchangeOperation(
    KelvoLegacyCommunicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* softwareId) {
  return Objects::TokenExchangeOperation(communicator, requestId, login, password, taxNumber, xmlSignkey,
                                         exchangeKey, softwareId);
}

// unsecuredxmls is read first and sets the count: with 3 documents, an operations array of 5 is
// read to 3 and one of 2 stays at 2. A null unsecuredxmls leaves operations unread.
KELVO_EXPORT char* KELVO_CALL KelvoLegacyCommunicator_ManageInvoiceOperation(
    KelvoLegacyCommunicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* exchangeToken, const char* const* operations, const char* const* unsecuredxmls,
    const char* softwareId) {
  return Objects::ManageInvoiceOperation(communicator, requestId, login, password, taxNumber, xmlSignkey,
                                         exchangeKey, exchangeToken, operations, unsecuredxmls, softwareId);
}

// Any non-zero returnOriginalRequest, such as 2, counts as true.
KELVO_EXPORT char* KELVO_CALL KelvoLegacyCommunicator_QueryInvoiceStatusOperation(
    KelvoLegacyCommunicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* transactionId, int32_t returnOriginalRequest, const char* softwareId) {
  return Objects::QueryInvoiceStatusOperation(communicator, requestId, login, password, taxNumber, xmlSignkey,
                                              exchangeKey, transactionId, returnOriginalRequest, softwareId);
}

// Returns 1 on success and 0 on any failure. A null path is refused, null lines are logged as
// empty text, and a non-zero showInConsole counts as true.
KELVO_EXPORT int32_t KELVO_CALL KelvoLegacyCommunicator_Logger(KelvoLegacyCommunicator* communicator,
                                                               const char* lines, const char* path,
                                                               int32_t showInConsole) {
  return Objects::Logger(communicator, lines, path, showInConsole);
}

}  // extern "C"
