// The seven exported operations in the host's code page and in UTF-8 (their
// ...Utf8 variants), ReleaseResultString and KelvoLastErrorText: host
// arguments are copied, converted and checked, the operation runs through
// CommunicatorWrapper, and every failure is contained at this boundary.
#include <optional>
#include <string_view>
#include <tuple>

#include "Kelvo/Communication.h"
#include "communication/v3/Communicator.h"
#include "entry/CommunicatorWrapper.h"
#include "entry/Containment.h"
#include "entry/HostEncoding.h"
#include "entry/Marshal.h"
#include "entry/ServiceArguments.h"
#include "platform/HostText.h"

namespace {

using kelvo::Communication::v3::CommunicatorWrapper;
using kelvo::entry::HostEncoding;

// Reports a failure of an exported call through a communicator constructed
// for it, as each exported call constructs its own (the call's own may not
// have been constructed yet, or is gone with the error).
void ReportThroughNewCommunicator(std::string_view message) noexcept {
  // Optional, so a failed construction leaves it empty instead of letting an exception escape this
  // noexcept function.
  std::optional<kelvo::Communication::v3::Communicator> communicator;
  try {
    // Construction can throw when the configuration cannot serve; the empty catch below swallows
    // that, and the report then falls back to the thread's last failure.
    communicator.emplace();
  } catch (...) {  // the configuration cannot serve: nothing to log to
  }
  // With a null communicator, ReportFailure only remembers the failure on the calling thread, so
  // the host can still read it through KelvoLastErrorText.
  kelvo::entry::ReportFailure(communicator ? &*communicator : nullptr, message);
}

// Notes in the log that a result lost characters to the host's code page.
void NoteSubstitution() noexcept {
  // Constructing the communicator and logging are both guarded, since this runs after the result
  // string already exists and the function is noexcept.
  try {
    const kelvo::Communication::v3::Communicator communicator;
    communicator.LogNotice(kelvo::entry::kSubstitutionNotice);
  } catch (...) {  // the configuration cannot serve: nothing to log to
  }
}

// Runs one exported call with strings in `encoding` and contains what it
// raises.
template <class Body>
char* Export(HostEncoding encoding, Body&& body) noexcept {
  // The encoding scope is created before Contained, so reading arguments, converting the result
  // and reporting a failure all happen inside it.
  const kelvo::entry::HostEncodingScope scope(encoding);
  // Null is the failed result the host receives; the reason is then available through
  // KelvoLastErrorText and KelvoLastErrorStage.
  return kelvo::entry::Contained<char*>(
      nullptr,
      [&] {
        bool substituted = false;
        // ToResultString sets substituted when characters of the result were lost to the host's
        // code page.
        char* result = kelvo::entry::ToResultString(body(), &substituted);
        // The notice is logged only after the result string is built, and the result is still
        // returned to the host.
        if (substituted) NoteSubstitution();
        return result;
      },
      ReportThroughNewCommunicator);
}

// The seven operations, each behind its plain export and its ...Utf8 one.

char* TokenExchange(HostEncoding encoding, const char* requestId, const char* login, const char* password,
                    const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
                    const char* softwareId) {
  // ReadTokenExchange yields a tuple of converted arguments that std::apply spreads over the
  // wrapper call, in parameter order.
  return Export(encoding, [&] {
    // A lambda rather than the function itself: the trace folder is a
    // defaulted parameter.
    return std::apply(
        [](const auto&... arguments) { return CommunicatorWrapper::TokenExchangeOperation(arguments...); },
        kelvo::entry::ReadTokenExchange(requestId, login, password, taxNumber, xmlSignkey, exchangeKey, softwareId));
  });
}

// Operation is a pointer to a static wrapper method fixed at compile time, so one template serves
// the invoice and annulment submissions in both encodings.
template <auto Operation>
char* Submission(HostEncoding encoding, const char* requestId, const char* login, const char* password,
                 const char* taxNumber, const char* xmlSignkey, const char* exchangeKey, const char* exchangeToken,
                 const char* const* operations, const char* const* unsecuredxmls, const char* softwareId) {
  return Export(encoding, [&] {
    // ReadSubmission turns the host's operations and unsecuredxmls pointer arrays into the
    // wrapper's list arguments; its tuple must match Operation's parameters in order and type, or
    // this does not compile.
    return std::apply(Operation, kelvo::entry::ReadSubmission(requestId, login, password, taxNumber, xmlSignkey,
                                                              exchangeKey, exchangeToken, operations, unsecuredxmls,
                                                              softwareId));
  });
}

// Like Submission, but for the ...Single exports, which take one operations text and one
// unsecuredxmls text instead of arrays.
template <auto Operation>
char* SingleSubmission(HostEncoding encoding, const char* requestId, const char* login, const char* password,
                       const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
                       const char* exchangeToken, const char* operations, const char* unsecuredxmls,
                       const char* softwareId) {
  return Export(encoding, [&] {
    // ReadSingleSubmission produces the tuple for the wrapper's ...Single method, which does its
    // own wrapping into lists.
    return std::apply(Operation, kelvo::entry::ReadSingleSubmission(requestId, login, password, taxNumber, xmlSignkey,
                                                                    exchangeKey, exchangeToken, operations,
                                                                    unsecuredxmls, softwareId));
  });
}

// returnOriginalRequest arrives as int32_t from the host; the wrapper takes it as bool.
char* InvoiceStatusQuery(HostEncoding encoding, const char* requestId, const char* login, const char* password,
                         const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
                         const char* transactionId, int32_t returnOriginalRequest, const char* softwareId) {
  return Export(encoding, [&] {
    // A static member function name is passed as the callable here, because the wrapper method has
    // no defaulted parameter.
    return std::apply(CommunicatorWrapper::QueryInvoiceStatusOperation,
                      kelvo::entry::ReadInvoiceStatusQuery(requestId, login, password, taxNumber, xmlSignkey,
                                                           exchangeKey, transactionId, returnOriginalRequest,
                                                           softwareId));
  });
}

// Unlike the other queries, this one ends with queriedTaxNumber after softwareId, in the same
// order as the wrapper's parameters.
char* TaxpayerQuery(HostEncoding encoding, const char* requestId, const char* login, const char* password,
                    const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
                    const char* transactionId, const char* softwareId, const char* queriedTaxNumber) {
  return Export(encoding, [&] {
    return std::apply(CommunicatorWrapper::QueryTaxpayerOperation,
                      kelvo::entry::ReadTaxpayerQuery(requestId, login, password, taxNumber, xmlSignkey, exchangeKey,
                                                      transactionId, softwareId, queriedTaxNumber));
  });
}

}  // namespace

extern "C" {

// The host passes each result string returned by these exports back here, where it goes to the
// platform routine that releases result buffers.
KELVO_EXPORT void KELVO_CALL ReleaseResultString(char* result) { kelvo::platform::ReleaseResultBuffer(result); }

// Returns a new result string that the host releases with ReleaseResultString, or null after a
// call that succeeded.
KELVO_EXPORT char* KELVO_CALL KelvoLastErrorText(void) { return kelvo::entry::LastErrorResultString(); }

KELVO_EXPORT int KELVO_CALL KelvoLastErrorStage(void) {
  // The stage is converted to int for the C interface; it belongs to the same thread-local last
  // failure that KelvoLastErrorText reads.
  return static_cast<int>(kelvo::Communication::Common::LastFailureStage());
}

// Each plain export reads and returns strings in the host's code page; its ...Utf8 twin differs
// only in passing HostEncoding::Utf8.
KELVO_EXPORT char* KELVO_CALL TokenExchangeOperation(const char* requestId, const char* login, const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* softwareId) {
  return TokenExchange(HostEncoding::CodePage, requestId, login, password, taxNumber, xmlSignkey, exchangeKey, softwareId);
}

// UTF-8 twin of TokenExchangeOperation: the same arguments and result, read and written as UTF-8.
KELVO_EXPORT char* KELVO_CALL TokenExchangeOperationUtf8(const char* requestId, const char* login, const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* softwareId) {
  return TokenExchange(HostEncoding::Utf8, requestId, login, password, taxNumber, xmlSignkey, exchangeKey, softwareId);
}

// Array form: ReadSubmission reads the operations and unsecuredxmls pointer arrays into lists.
KELVO_EXPORT char* KELVO_CALL ManageInvoiceOperation(const char* requestId, const char* login, const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* exchangeToken, const char* const* operations, const char* const* unsecuredxmls, const char* softwareId) {
  return Submission<&CommunicatorWrapper::ManageInvoiceOperation>(HostEncoding::CodePage, requestId, login, password, taxNumber, xmlSignkey, exchangeKey, exchangeToken, operations, unsecuredxmls, softwareId);
}

KELVO_EXPORT char* KELVO_CALL ManageInvoiceOperationUtf8(const char* requestId, const char* login, const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* exchangeToken, const char* const* operations, const char* const* unsecuredxmls, const char* softwareId) {
  return Submission<&CommunicatorWrapper::ManageInvoiceOperation>(HostEncoding::Utf8, requestId, login, password, taxNumber, xmlSignkey, exchangeKey, exchangeToken, operations, unsecuredxmls, softwareId);
}

// Single form: one operations text and one unsecuredxmls text, turned into lists by the wrapper's
// ...Single method.
KELVO_EXPORT char* KELVO_CALL ManageInvoiceOperationSingle(const char* requestId, const char* login, const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* exchangeToken, const char* operations, const char* unsecuredxmls, const char* softwareId) {
  return SingleSubmission<&CommunicatorWrapper::ManageInvoiceOperationSingle>(HostEncoding::CodePage, requestId, login, password, taxNumber, xmlSignkey, exchangeKey, exchangeToken, operations, unsecuredxmls, softwareId);
}

KELVO_EXPORT char* KELVO_CALL ManageInvoiceOperationSingleUtf8(const char* requestId, const char* login, const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* exchangeToken, const char* operations, const char* unsecuredxmls, const char* softwareId) {
  return SingleSubmission<&CommunicatorWrapper::ManageInvoiceOperationSingle>(HostEncoding::Utf8, requestId, login, password, taxNumber, xmlSignkey, exchangeKey, exchangeToken, operations, unsecuredxmls, softwareId);
}

// The int32_t flag is passed through unchanged to InvoiceStatusQuery, which hands it to the
// reader.
KELVO_EXPORT char* KELVO_CALL QueryInvoiceStatusOperation(const char* requestId, const char* login, const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* transactionId, int32_t returnOriginalRequest, const char* softwareId) {
  return InvoiceStatusQuery(HostEncoding::CodePage, requestId, login, password, taxNumber, xmlSignkey, exchangeKey, transactionId, returnOriginalRequest, softwareId);
}

KELVO_EXPORT char* KELVO_CALL QueryInvoiceStatusOperationUtf8(const char* requestId, const char* login, const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* transactionId, int32_t returnOriginalRequest, const char* softwareId) {
  return InvoiceStatusQuery(HostEncoding::Utf8, requestId, login, password, taxNumber, xmlSignkey, exchangeKey, transactionId, returnOriginalRequest, softwareId);
}

// The same pattern as ManageInvoiceOperation, bound to the annulment list method of the wrapper.
KELVO_EXPORT char* KELVO_CALL ManageAnnulmentOperation(const char* requestId, const char* login, const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* exchangeToken, const char* const* operations, const char* const* unsecuredxmls, const char* softwareId) {
  return Submission<&CommunicatorWrapper::ManageAnnulmentOperation>(HostEncoding::CodePage, requestId, login, password, taxNumber, xmlSignkey, exchangeKey, exchangeToken, operations, unsecuredxmls, softwareId);
}

KELVO_EXPORT char* KELVO_CALL ManageAnnulmentOperationUtf8(const char* requestId, const char* login, const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* exchangeToken, const char* const* operations, const char* const* unsecuredxmls, const char* softwareId) {
  return Submission<&CommunicatorWrapper::ManageAnnulmentOperation>(HostEncoding::Utf8, requestId, login, password, taxNumber, xmlSignkey, exchangeKey, exchangeToken, operations, unsecuredxmls, softwareId);
}

// The same pattern as ManageInvoiceOperationSingle, bound to the annulment ...Single method of the
// wrapper.
KELVO_EXPORT char* KELVO_CALL ManageAnnulmentOperationSingle(const char* requestId, const char* login, const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* exchangeToken, const char* operations, const char* unsecuredxmls, const char* softwareId) {
  return SingleSubmission<&CommunicatorWrapper::ManageAnnulmentOperationSingle>(HostEncoding::CodePage, requestId, login, password, taxNumber, xmlSignkey, exchangeKey, exchangeToken, operations, unsecuredxmls, softwareId);
}

KELVO_EXPORT char* KELVO_CALL ManageAnnulmentOperationSingleUtf8(const char* requestId, const char* login, const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* exchangeToken, const char* operations, const char* unsecuredxmls, const char* softwareId) {
  return SingleSubmission<&CommunicatorWrapper::ManageAnnulmentOperationSingle>(HostEncoding::Utf8, requestId, login, password, taxNumber, xmlSignkey, exchangeKey, exchangeToken, operations, unsecuredxmls, softwareId);
}

// The last operation: a taxpayer query identified by transactionId, with queriedTaxNumber as its
// final argument.
KELVO_EXPORT char* KELVO_CALL QueryTaxpayerOperation(const char* requestId, const char* login, const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* transactionId, const char* softwareId, const char* queriedTaxNumber) {
  return TaxpayerQuery(HostEncoding::CodePage, requestId, login, password, taxNumber, xmlSignkey, exchangeKey, transactionId, softwareId, queriedTaxNumber);
}

KELVO_EXPORT char* KELVO_CALL QueryTaxpayerOperationUtf8(const char* requestId, const char* login, const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* transactionId, const char* softwareId, const char* queriedTaxNumber) {
  return TaxpayerQuery(HostEncoding::Utf8, requestId, login, password, taxNumber, xmlSignkey, exchangeKey, transactionId, softwareId, queriedTaxNumber);
}

}  // extern "C"
