// The object interface of the legacy API 1.x communicator:
// KelvoLegacyCommunicator_*. Each function copies and checks the host's
// arguments and runs the operation on the communicator behind its handle
// (ObjectInterface.h).
#include "Kelvo/Communication.h"
#include "communication/legacy/Communicator.h"
#include "entry/ObjectInterface.h"
#include "entry/ServiceArguments.h"

namespace {

using kelvo::Communication::Communicator;
using kelvo::entry::Run;

struct LegacyObjects {
  using Communicator = kelvo::Communication::Communicator;
  using Handle = KelvoLegacyCommunicator;
  static constexpr std::string_view kHandleName = "KelvoLegacyCommunicator";
  // The legacy communicator echoes every log entry, its failures included.
  static constexpr bool kEchoEveryFailure = true;
};
using Objects = kelvo::entry::ObjectInterface<LegacyObjects>;

}  // namespace

extern "C" {

KELVO_EXPORT KelvoLegacyCommunicator* KELVO_CALL KelvoLegacyCommunicator_Create(char** errorText) {
  return Objects::Create(errorText);
}

KELVO_EXPORT void KELVO_CALL KelvoLegacyCommunicator_Destroy(KelvoLegacyCommunicator* communicator) {
  Objects::Destroy(communicator);
}

KELVO_EXPORT char* KELVO_CALL KelvoLegacyCommunicator_TokenExchangeOperation(
    KelvoLegacyCommunicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* softwareId) {
  return Objects::TextOn(communicator, [&](Communicator& c) {
    return Run(c, &Communicator::TokenExchangeOperation,
               kelvo::entry::ReadTokenExchange(requestId, login, password, taxNumber, xmlSignkey,
                                               exchangeKey, softwareId));
  });
}

KELVO_EXPORT char* KELVO_CALL KelvoLegacyCommunicator_ManageInvoiceOperation(
    KelvoLegacyCommunicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* exchangeToken, const char* const* operations, const char* const* unsecuredxmls,
    const char* softwareId) {
  return Objects::TextOn(communicator, [&](Communicator& c) {
    return Run(c, &Communicator::ManageInvoiceOperation,
               kelvo::entry::ReadSubmission(requestId, login, password, taxNumber, xmlSignkey,
                                            exchangeKey, exchangeToken, operations, unsecuredxmls,
                                            softwareId));
  });
}

KELVO_EXPORT char* KELVO_CALL KelvoLegacyCommunicator_QueryInvoiceStatusOperation(
    KelvoLegacyCommunicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* transactionId, int32_t returnOriginalRequest, const char* softwareId) {
  return Objects::TextOn(communicator, [&](Communicator& c) {
    return Run(c, &Communicator::QueryInvoiceStatusOperation,
               kelvo::entry::ReadInvoiceStatusQuery(requestId, login, password, taxNumber,
                                                    xmlSignkey, exchangeKey, transactionId,
                                                    returnOriginalRequest, softwareId));
  });
}

KELVO_EXPORT int32_t KELVO_CALL KelvoLegacyCommunicator_Logger(KelvoLegacyCommunicator* communicator,
                                                               const char* lines, const char* path,
                                                               int32_t showInConsole) {
  return Objects::Logger(communicator, lines, path, showInConsole);
}

}  // extern "C"
