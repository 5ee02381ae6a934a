// The seven exported operations, ReleaseResultString and the calling thread's
// last failure (KelvoLastErrorText, KelvoLastErrorStage, KelvoLastErrorKind):
// host arguments are copied and checked, the operation runs through
// CommunicatorWrapper, and every failure is contained at this boundary.
#include <cstdlib>
#include <optional>
#include <string_view>
#include <tuple>

#include "Kelvo/Communication.h"
#include "communication/v3/Communicator.h"
#include "entry/CommunicatorWrapper.h"
#include "entry/Containment.h"
#include "entry/Marshal.h"
#include "entry/ServiceArguments.h"

namespace {

using kelvo::Communication::v3::CommunicatorWrapper;

// Reports a failure of an exported call through a communicator constructed
// for it, as each exported call constructs its own (the call's own may not
// have been constructed yet, or is gone with the error).
void ReportThroughNewCommunicator(std::string_view message,
                                  kelvo::Communication::Common::FailureKind kind) noexcept {
  std::optional<kelvo::Communication::v3::Communicator> communicator;
  try {
    communicator.emplace();
  } catch (...) {  // the configuration cannot serve: nothing to log to
  }
  kelvo::entry::ReportFailure(communicator ? &*communicator : nullptr, message, kind);
}

// Runs one exported call and contains what it raises.
template <class Body>
char* Export(Body&& body) noexcept {
  return kelvo::entry::Contained<char*>(
      nullptr, [&] { return kelvo::entry::ToResultString(body()); }, ReportThroughNewCommunicator);
}

}  // namespace

extern "C" {

KELVO_EXPORT void KELVO_CALL ReleaseResultString(char* result) { std::free(result); }

KELVO_EXPORT char* KELVO_CALL KelvoLastErrorText(void) { return kelvo::entry::LastErrorResultString(); }

KELVO_EXPORT int KELVO_CALL KelvoLastErrorStage(void) {
  return static_cast<int>(kelvo::Communication::Common::LastFailureStage());
}

KELVO_EXPORT int32_t KELVO_CALL KelvoLastErrorKind(void) {
  return static_cast<int32_t>(kelvo::Communication::Common::LastFailureKind());
}

KELVO_EXPORT char* KELVO_CALL TokenExchangeOperation(const char* requestId, const char* login,
                                                     const char* password, const char* taxNumber,
                                                     const char* xmlSignkey,
                                                     const char* exchangeKey,
                                                     const char* softwareId) {
  return Export([&] {
    // A lambda rather than the function itself: the trace folder is a
    // defaulted parameter.
    return std::apply(
        [](const auto&... arguments) { return CommunicatorWrapper::TokenExchangeOperation(arguments...); },
        kelvo::entry::ReadTokenExchange(requestId, login, password, taxNumber, xmlSignkey,
                                        exchangeKey, softwareId));
  });
}

KELVO_EXPORT char* KELVO_CALL ManageInvoiceOperation(
    const char* requestId, const char* login, const char* password, const char* taxNumber,
    const char* xmlSignkey, const char* exchangeKey, const char* exchangeToken,
    const char* const* operations, const char* const* unsecuredxmls, const char* softwareId) {
  return Export([&] {
    return std::apply(CommunicatorWrapper::ManageInvoiceOperation,
                      kelvo::entry::ReadSubmission(requestId, login, password, taxNumber,
                                                   xmlSignkey, exchangeKey, exchangeToken,
                                                   operations, unsecuredxmls, softwareId));
  });
}

KELVO_EXPORT char* KELVO_CALL ManageInvoiceOperationSingle(
    const char* requestId, const char* login, const char* password, const char* taxNumber,
    const char* xmlSignkey, const char* exchangeKey, const char* exchangeToken,
    const char* operations, const char* unsecuredxmls, const char* softwareId) {
  return Export([&] {
    return std::apply(CommunicatorWrapper::ManageInvoiceOperationSingle,
                      kelvo::entry::ReadSingleSubmission(requestId, login, password, taxNumber,
                                                         xmlSignkey, exchangeKey, exchangeToken,
                                                         operations, unsecuredxmls, softwareId));
  });
}

KELVO_EXPORT char* KELVO_CALL QueryInvoiceStatusOperation(
    const char* requestId, const char* login, const char* password, const char* taxNumber,
    const char* xmlSignkey, const char* exchangeKey, const char* transactionId,
    int32_t returnOriginalRequest, const char* softwareId) {
  return Export([&] {
    return std::apply(CommunicatorWrapper::QueryInvoiceStatusOperation,
                      kelvo::entry::ReadInvoiceStatusQuery(requestId, login, password, taxNumber,
                                                           xmlSignkey, exchangeKey, transactionId,
                                                           returnOriginalRequest, softwareId));
  });
}

KELVO_EXPORT char* KELVO_CALL ManageAnnulmentOperation(
    const char* requestId, const char* login, const char* password, const char* taxNumber,
    const char* xmlSignkey, const char* exchangeKey, const char* exchangeToken,
    const char* const* operations, const char* const* unsecuredxmls, const char* softwareId) {
  return Export([&] {
    return std::apply(CommunicatorWrapper::ManageAnnulmentOperation,
                      kelvo::entry::ReadSubmission(requestId, login, password, taxNumber,
                                                   xmlSignkey, exchangeKey, exchangeToken,
                                                   operations, unsecuredxmls, softwareId));
  });
}

KELVO_EXPORT char* KELVO_CALL ManageAnnulmentOperationSingle(
    const char* requestId, const char* login, const char* password, const char* taxNumber,
    const char* xmlSignkey, const char* exchangeKey, const char* exchangeToken,
    const char* operations, const char* unsecuredxmls, const char* softwareId) {
  return Export([&] {
    return std::apply(CommunicatorWrapper::ManageAnnulmentOperationSingle,
                      kelvo::entry::ReadSingleSubmission(requestId, login, password, taxNumber,
                                                         xmlSignkey, exchangeKey, exchangeToken,
                                                         operations, unsecuredxmls, softwareId));
  });
}

KELVO_EXPORT char* KELVO_CALL QueryTaxpayerOperation(
    const char* requestId, const char* login, const char* password, const char* taxNumber,
    const char* xmlSignkey, const char* exchangeKey, const char* transactionId,
    const char* softwareId, const char* queriedTaxNumber) {
  return Export([&] {
    return std::apply(CommunicatorWrapper::QueryTaxpayerOperation,
                      kelvo::entry::ReadTaxpayerQuery(requestId, login, password, taxNumber,
                                                      xmlSignkey, exchangeKey, transactionId,
                                                      softwareId, queriedTaxNumber));
  });
}

}  // extern "C"
