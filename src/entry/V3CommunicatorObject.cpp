// The object interface of the API 3.0 communicator: KelvoV3Communicator_*.
// Each function copies and checks the host's arguments and runs the operation
// on the communicator behind its handle (ObjectInterface.h).
#include "Kelvo/Communication.h"
#include "communication/v3/Communicator.h"
#include "entry/ObjectArguments.h"
#include "entry/ObjectInterface.h"
#include "entry/ServiceArguments.h"

namespace {

using kelvo::Communication::v3::Communicator;
using kelvo::entry::ReadString;
using kelvo::entry::Run;

struct V3Objects {
  using Communicator = kelvo::Communication::v3::Communicator;
  using Handle = KelvoV3Communicator;
  static constexpr std::string_view kHandleName = "KelvoV3Communicator";
  static constexpr bool kEchoEveryFailure = false;  // as showInConsole says
};
using Objects = kelvo::entry::ObjectInterface<V3Objects>;

}  // namespace

extern "C" {

KELVO_EXPORT KelvoV3Communicator* KELVO_CALL KelvoV3Communicator_Create(char** errorText) {
  return Objects::Create(errorText);
}

KELVO_EXPORT void KELVO_CALL KelvoV3Communicator_Destroy(KelvoV3Communicator* communicator) {
  Objects::Destroy(communicator);
}

KELVO_EXPORT char* KELVO_CALL KelvoV3Communicator_TokenExchangeOperation(
    KelvoV3Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* softwareId) {
  return Objects::TextOn(communicator, [&](Communicator& c) {
    return Run(c, &Communicator::TokenExchangeOperation,
               kelvo::entry::ReadTokenExchange(requestId, login, password, taxNumber, xmlSignkey,
                                               exchangeKey, softwareId));
  });
}

KELVO_EXPORT char* KELVO_CALL KelvoV3Communicator_ManageInvoiceOperation(
    KelvoV3Communicator* communicator, const char* requestId, const char* login,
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

KELVO_EXPORT char* KELVO_CALL KelvoV3Communicator_QueryInvoiceStatusOperation(
    KelvoV3Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* transactionId, int32_t returnOriginalRequest, const char* softwareId) {
  return Objects::TextOn(communicator, [&](Communicator& c) {
    return Run(c, &Communicator::QueryInvoiceStatusOperation,
               kelvo::entry::ReadInvoiceStatusQuery(requestId, login, password, taxNumber,
                                                    xmlSignkey, exchangeKey, transactionId,
                                                    returnOriginalRequest, softwareId));
  });
}

KELVO_EXPORT char* KELVO_CALL KelvoV3Communicator_ManageAnnulmentOperation(
    KelvoV3Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* exchangeToken, const char* const* operations, const char* const* unsecuredxmls,
    const char* softwareId) {
  return Objects::TextOn(communicator, [&](Communicator& c) {
    return Run(c, &Communicator::ManageAnnulmentOperation,
               kelvo::entry::ReadSubmission(requestId, login, password, taxNumber, xmlSignkey,
                                            exchangeKey, exchangeToken, operations, unsecuredxmls,
                                            softwareId));
  });
}

KELVO_EXPORT char* KELVO_CALL KelvoV3Communicator_QueryTaxpayerOperation(
    KelvoV3Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* transactionId, const char* softwareId, const char* queriedTaxNumber) {
  return Objects::TextOn(communicator, [&](Communicator& c) {
    return Run(c, &Communicator::QueryTaxpayerOperation,
               kelvo::entry::ReadTaxpayerQuery(requestId, login, password, taxNumber, xmlSignkey,
                                               exchangeKey, transactionId, softwareId,
                                               queriedTaxNumber));
  });
}

KELVO_EXPORT char* KELVO_CALL KelvoV3Communicator_QueryInvoiceDataOperation(
    KelvoV3Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* softwareId,
    const char* invoiceNumber, const char* invoiceDirection, const char* supplierTaxNumber,
    int32_t batchIndex) {
  return Objects::TextOn(communicator, [&](Communicator& c) {
    return c.QueryInvoiceDataOperation(
        ReadString(requestId, "requestId"), ReadString(login, "login"),
        ReadString(password, "password"), ReadString(taxNumber, "taxNumber"),
        ReadString(xmlSignkey, "xmlSignkey"), ReadString(softwareId, "softwareId"),
        ReadString(invoiceNumber, "invoiceNumber"),
        ReadString(invoiceDirection, "invoiceDirection"),
        ReadString(supplierTaxNumber, "supplierTaxNumber"), batchIndex);
  });
}

KELVO_EXPORT char* KELVO_CALL KelvoV3Communicator_QueryInvoiceDigestOperation(
    KelvoV3Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* softwareId,
    const char* invoiceDirection, int32_t page, const char* invoiceParams) {
  return Objects::TextOn(communicator, [&](Communicator& c) {
    const auto params =
        kelvo::entry::ReadInvoiceQueryParams(ReadString(invoiceParams, "invoiceParams"));
    return c.QueryInvoiceDigestOperation(
        ReadString(requestId, "requestId"), ReadString(login, "login"),
        ReadString(password, "password"), ReadString(taxNumber, "taxNumber"),
        ReadString(xmlSignkey, "xmlSignkey"), ReadString(softwareId, "softwareId"),
        ReadString(invoiceDirection, "invoiceDirection"), page, params);
  });
}

KELVO_EXPORT int32_t KELVO_CALL KelvoV3Communicator_Logger(KelvoV3Communicator* communicator,
                                                           const char* lines, const char* path,
                                                           int32_t showInConsole) {
  return Objects::Logger(communicator, lines, path, showInConsole);
}

KELVO_EXPORT char* KELVO_CALL KelvoV3Communicator_GenerateSHA512Hash(
    KelvoV3Communicator* communicator, const char* s) {
  return Objects::TextOn(communicator, [&](Communicator& c) {
    return std::optional<std::string>(c.GenerateSHA512Hash(ReadString(s, "s")));
  });
}

KELVO_EXPORT char* KELVO_CALL KelvoV3Communicator_GenerateSHA3_512Hash(
    KelvoV3Communicator* communicator, const char* s) {
  return Objects::TextOn(communicator, [&](Communicator& c) {
    return std::optional<std::string>(c.GenerateSHA3_512Hash(ReadString(s, "s")));
  });
}

KELVO_EXPORT char* KELVO_CALL KelvoV3Communicator_GenerateRequestSignature(
    KelvoV3Communicator* communicator, const char* requestId, const char* timestamp,
    const char* xmlSignkey) {
  return Objects::TextOn(communicator, [&](Communicator& c) {
    return std::optional<std::string>(c.GenerateRequestSignature(
        ReadString(requestId, "requestId"),
        kelvo::entry::ReadTimestampText(ReadString(timestamp, "timestamp")),
        ReadString(xmlSignkey, "xmlSignkey")));
  });
}

KELVO_EXPORT char* KELVO_CALL KelvoV3Communicator_GenerateRequestSignatureWithItems(
    KelvoV3Communicator* communicator, const char* requestId, const char* timestamp,
    const char* xmlSignkey, const char* const* invoiceElements) {
  return Objects::TextOn(communicator, [&](Communicator& c) {
    return std::optional<std::string>(c.GenerateRequestSignature(
        ReadString(requestId, "requestId"),
        kelvo::entry::ReadTimestampText(ReadString(timestamp, "timestamp")),
        ReadString(xmlSignkey, "xmlSignkey"),
        kelvo::entry::ReadStringArray(invoiceElements, "invoiceElements")));
  });
}

}  // extern "C"
