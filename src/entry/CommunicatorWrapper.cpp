/*
 * Exposes each operation as a static method that builds a fresh Communicator, forwards every
 * argument to it unchanged, and returns its text result. The ...Single variants take one
 * operations text and one unsecuredxmls text, turn each into the TextList the list variant expects
 * with entry::WrapSingle, and call the list variant, so both paths share one implementation.
 * TokenExchangeOperation alone also writes trace files before and after the call and logs any
 * skipped trace as a notice. Any exception from a communicator reaches the caller unchanged.
 */
#include "entry/CommunicatorWrapper.h"

#include "communication/v3/Communicator.h"
#include "entry/Marshal.h"

namespace kelvo::Communication::v3 {
// The argument trace is written before the communicator exists, and the end trace after the
// operation returns; if the operation throws, no end trace is written and the exception leaves
// this method.
CommunicatorWrapper::Text CommunicatorWrapper::TokenExchangeOperation(
    const Text& requestId, const Text& login, const Text& password, const Text& taxNumber,
    const Text& xmlSignkey, const Text& exchangeKey, const Text& softwareId,
    std::string_view traceFolder) {
  // The first trace file is written before the configuration is read, so a
  // skipped one is logged once the communicator knows the log.
  const std::optional<std::string> argumentsSkipped = entry::WriteArgumentsTrace(
      traceFolder, {requestId, login, password, taxNumber, xmlSignkey, exchangeKey, softwareId});
  // Declared after the argument trace so that a skipped trace can still be reported; it is const,
  // so LogNotice and TokenExchangeOperation are called as const members.
  const Communicator communicator;
  if (argumentsSkipped) {
    communicator.LogNotice(*argumentsSkipped);
  }
  // The result is held in a local so that the end trace is written between the operation and the
  // return.
  Text result = communicator.TokenExchangeOperation(requestId, login, password, taxNumber,
                                                    xmlSignkey, exchangeKey, softwareId);
  // A skipped end trace is only logged as a notice; the result is returned all the same.
  if (const std::optional<std::string> endSkipped = entry::WriteEndTrace(traceFolder)) {
    communicator.LogNotice(*endSkipped);
  }
  return result;
}

CommunicatorWrapper::Text CommunicatorWrapper::ManageInvoiceOperation(
    const Text& requestId, const Text& login, const Text& password, const Text& taxNumber,
    const Text& xmlSignkey, const Text& exchangeKey, const Text& exchangeToken,
    const TextList& operations, const TextList& unsecuredxmls, const Text& softwareId) {
  // The temporary communicator lives only for this one call, so this wrapper keeps nothing between
  // calls.
  return Communicator().ManageInvoiceOperation(requestId, login, password, taxNumber, xmlSignkey,
                                               exchangeKey, exchangeToken, operations,
                                               unsecuredxmls, softwareId);
}

CommunicatorWrapper::Text CommunicatorWrapper::ManageInvoiceOperationSingle(
    const Text& requestId, const Text& login, const Text& password, const Text& taxNumber,
    const Text& xmlSignkey, const Text& exchangeKey, const Text& exchangeToken,
    const Text& operations, const Text& unsecuredxmls, const Text& softwareId) {
  // Each text becomes the TextList the list variant takes, so the single and list forms end in the
  // same communicator call.
  return ManageInvoiceOperation(requestId, login, password, taxNumber, xmlSignkey, exchangeKey,
                                exchangeToken, entry::WrapSingle(operations),
                                entry::WrapSingle(unsecuredxmls), softwareId);
}

CommunicatorWrapper::Text CommunicatorWrapper::QueryInvoiceStatusOperation(
    const Text& requestId, const Text& login, const Text& password, const Text& taxNumber,
    const Text& xmlSignkey, const Text& exchangeKey, const Text& transactionId,
    bool returnOriginalRequest, const Text& softwareId) {
  return Communicator().QueryInvoiceStatusOperation(requestId, login, password, taxNumber,
                                                    xmlSignkey, exchangeKey, transactionId,
                                                    returnOriginalRequest, softwareId);
}

CommunicatorWrapper::Text CommunicatorWrapper::ManageAnnulmentOperation(
    const Text& requestId, const Text& login, const Text& password, const Text& taxNumber,
    const Text& xmlSignkey, const Text& exchangeKey, const Text& exchangeToken,
    const TextList& operations, const TextList& unsecuredxmls, const Text& softwareId) {
  return Communicator().ManageAnnulmentOperation(requestId, login, password, taxNumber,
                                                 xmlSignkey, exchangeKey, exchangeToken,
                                                 operations, unsecuredxmls, softwareId);
}

CommunicatorWrapper::Text CommunicatorWrapper::ManageAnnulmentOperationSingle(
    const Text& requestId, const Text& login, const Text& password, const Text& taxNumber,
    const Text& xmlSignkey, const Text& exchangeKey, const Text& exchangeToken,
    const Text& operations, const Text& unsecuredxmls, const Text& softwareId) {
  // The same wrapping as ManageInvoiceOperationSingle, ending in the list annulment variant.
  return ManageAnnulmentOperation(requestId, login, password, taxNumber, xmlSignkey, exchangeKey,
                                  exchangeToken, entry::WrapSingle(operations),
                                  entry::WrapSingle(unsecuredxmls), softwareId);
}

CommunicatorWrapper::Text CommunicatorWrapper::QueryTaxpayerOperation(
    const Text& requestId, const Text& login, const Text& password, const Text& taxNumber,
    const Text& xmlSignkey, const Text& exchangeKey, const Text& transactionId,
    const Text& softwareId, const Text& queriedTaxNumber) {
  // softwareId comes before queriedTaxNumber here, matching the order in which the communicator
  // takes them.
  return Communicator().QueryTaxpayerOperation(requestId, login, password, taxNumber, xmlSignkey,
                                               exchangeKey, transactionId, softwareId,
                                               queriedTaxNumber);
}

}  // namespace kelvo::Communication::v3
