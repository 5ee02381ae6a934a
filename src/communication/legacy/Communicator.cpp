/*
 * Builds, signs and sends the three API 1.x requests. Each operation reads its address first and
 * then fills the header, whose timestamp comes from utcClock_. The signature is computed from the
 * requestId, that header's timestamp and the signing key, plus the invoice checksums for a
 * submission. It goes into the user block beside the SHA-512 hash of the password. The software
 * block follows, and SendRequest hands the request to a new RequestPipeline, which runs the
 * token-decryption hook on the answer. Construction reads every setting once, and the operations
 * only read the members.
 */
#include "communication/legacy/Communicator.h"

#include <utility>

#include "api/xml/values/DateTimeText.h"
#include "communication/CommunicatorSettings.h"
#include "communication/Digests.h"
#include "communication/RequestPipeline.h"
#include "communication/SignatureBase.h"
#include "communication/TokenExchangeResponseExt.h"
#include "communication/legacy/InvoiceChecksum.h"
#include "communication/legacy/RequestVersion.h"

namespace kelvo::Communication {

namespace v1 = api::v1;

namespace {

// ---- how API 1.x differs from the shared core --------------------------------

// Every log entry is echoed to standard output; showInConsole is not read.
constexpr bool kEchoEveryLogEntry = true;

// The request signature is the SHA-512 digest of the signature base. The base
// is not written to the log (so the signing key never is).
std::string SignatureOf(const Common::SignatureBase& base) { return Common::Sha512HexDigest(base.text); }

// The header's request version is read from the configuration, which must
// have it.
constexpr std::string_view kRequestVersionKey = "requestVersion";
// These keys are handed to ReadCommunicatorSettings in the first initializer, so a missing one
// fails construction before any later member reads its key.
constexpr std::string_view kRequiredKeys[] = {"loggerPath", "xmlPath", "cipherMode", kRequestVersionKey};

// ---- settings -----------------------------------------------------------------

using Common::operation_steps::kNoExchangeKey;
using Common::operation_steps::kOperationManageInvoice;
using Common::operation_steps::kOperationTokenExchange;
// This is the settings key for the status query's address, read by ReadAddress like the shared
// operation keys above.
constexpr std::string_view kOperationQueryInvoiceStatus = "operationQueryInvoiceStatus";

}  // namespace

// Delegates with the path from Common::ConfigurationFilePath, so both constructors share one
// initialization.
Communicator::Communicator() : Communicator(Common::ConfigurationFilePath()) {}

// log_ is built from loggerpath_ and xmlpath_, so a configuration failure is thrown before any log
// exists and cannot itself be logged.
Communicator::Communicator(const std::string& configurationPath)
    : settings_(Common::ReadCommunicatorSettings(configurationPath, kRequiredKeys)),
      loggerpath_(settings_.Get("loggerPath")),
      xmlpath_(settings_.Get("xmlPath")),
      cipherMode_(settings_.Get("cipherMode")),
      requestVersion_(ReadRequestVersionNumber(settings_.Get(kRequestVersionKey))),
      log_(loggerpath_, xmlpath_, kEchoEveryLogEntry),
      utcClock_(&api::xml::DateTime::UtcNow) {}

void Communicator::Logger(std::string_view lines, std::string_view path, bool showInConsole) const {
  log_.Logger(lines, path, showInConsole);
}

// ---- envelope blocks --------------------------------------------------------------

std::unique_ptr<v1::SoftwareType> Communicator::GetSoftwareType(const Text& softwareId) const {
  auto software = std::make_unique<v1::SoftwareType>();
  Common::operation_steps::FillSoftwareBlock(*software, settings_, softwareId);
  software->softwareOperationSpecified = true;  // optional in API 1.x, always sent
  return software;
}

std::unique_ptr<v1::BasicHeaderType> Communicator::GetHeaderType(const Text& requestId) const {
  auto header = std::make_unique<v1::BasicHeaderType>();
  header->requestId = requestId;
  // Set as text, to the millisecond: the header keeps the instant read back
  // from that text, which is also the time the signature is computed from.
  header->timestamp(api::xml::FormatHeaderTimestamp(utcClock_()));
  // requestVersion_ was converted once at construction, so every header of this communicator
  // carries the same version.
  header->requestVersion = RequestVersionOf(requestVersion_);
  header->headerVersion = v1::HeaderVersionType::Item10;
  return header;
}

std::unique_ptr<v1::UserHeaderType> Communicator::GetUserHeaderType(const Text& login, const Text& taxNumber,
                                                                   const Text& password,
                                                                   const Text& requestSignature) const {
  auto user = std::make_unique<v1::UserHeaderType>();
  user->login = login;
  // Only the SHA-512 hex digest of the password is placed in the block, never the password text
  // itself.
  user->passwordHash = Common::Sha512HexDigest(password);
  user->taxNumber = taxNumber;
  user->requestSignature = requestSignature;
  return user;
}

template <class Request>
void Communicator::FillEnvelope(Request& request, const Text& requestId, const Text& login,
                                const Text& password, const Text& taxNumber, const Text& xmlSignkey) const {
  // The header must be in place before the signature is made, because the signature reads the
  // header's own timestamp. Built in the other order, the signature would cover a different
  // instant than the one sent.
  request.header = std::move(*GetHeaderType(requestId));
  const std::string signature = GenerateRequestSignature(requestId, request.header->_timestamp, xmlSignkey);
  request.user = std::move(*GetUserHeaderType(login, taxNumber, password, signature));
}

// ---- request signature -----------------------------------------------------------

std::string Communicator::GenerateRequestSignature(const Text& requestId, api::xml::DateTime timestamp,
                                                   const Text& xmlSignkey) const {
  return SignatureOf(Common::BuildSignatureBase(requestId, timestamp, xmlSignkey));
}

std::string Communicator::GenerateRequestSignature(
    const Text& requestId, api::xml::DateTime timestamp, const Text& xmlSignkey,
    const std::vector<std::optional<std::string>>& invoiceCRCs) const {
  return SignatureOf(Common::BuildSignatureBase(requestId, timestamp, xmlSignkey, invoiceCRCs));
}

// ---- pipeline ------------------------------------------------------------------------

template <class T, class U>
Communicator::Text Communicator::SendRequest(const std::string& uri, const std::string& path,
                                             const T& requestType, const Text& exchangeKey) const {
  // exchangeKey is captured by reference, which holds because the pipeline finishes within this
  // call. ExtendTokenExchangeAnswer leaves any answer that is not a token-exchange answer as it
  // is, so the other operations pass kNoExchangeKey without effect.
  const auto decryptToken = [this, &exchangeKey](std::unique_ptr<api::xml::MessageObject>& answer) {
    Common::ExtendTokenExchangeAnswer<v1::TokenExchangeResponse>(answer, exchangeKey, cipherMode_);
  };
  // A pipeline is made for each call over the shared log, settings and transport.
  return Common::RequestPipeline(log_, settings_, httpTransport_)
      .SendRequest(uri, path, requestType,
                   Common::AnswerClassesOf<U, v1::GeneralExceptionResponse, v1::GeneralErrorResponse>(),
                   decryptToken);
}

// ---- operations ------------------------------------------------------------------------

Communicator::Text Communicator::TokenExchangeOperation(const Text& requestId, const Text& login,
                                                        const Text& password, const Text& taxNumber,
                                                        const Text& xmlSignkey, const Text& exchangeKey,
                                                        const Text& softwareId) const {
  // The address is read before anything is built, so a missing address setting throws before a
  // timestamp is taken.
  const auto address = Common::operation_steps::ReadAddress(settings_, kOperationTokenExchange);
  v1::TokenExchangeRequest request;
  FillEnvelope(request, requestId, login, password, taxNumber, xmlSignkey);
  request.software = std::move(*GetSoftwareType(softwareId));
  return SendRequest<v1::TokenExchangeRequest, v1::TokenExchangeResponse>(address.uri, address.path, request,
                                                                          exchangeKey);
}

Communicator::Text Communicator::ManageInvoiceOperation(
    const Text& requestId, const Text& login, const Text& password, const Text& taxNumber,
    const Text& xmlSignkey, const Text& /*exchangeKey*/, const Text& exchangeToken, const TextList& operations,
    const TextList& unsecuredxmls, const Text& softwareId) const {
  const auto address = Common::operation_steps::ReadAddress(settings_, kOperationManageInvoice);
  v1::ManageInvoiceRequest request;
  // FillEnvelope is not used here. The signature needs the invoice checksums, so the header comes
  // first for its timestamp, and the user block waits until the items are built.
  request.header = std::move(*GetHeaderType(requestId));

  // The documents list sets the count, and a missing document or operation text throws here,
  // before anything is logged or sent.
  const auto parsed =
      Common::operation_steps::ParseOperations<v1::OperationType>("ManageInvoiceOperation", operations, unsecuredxmls);
  v1::InvoiceOperationListType& list = request.invoiceOperations.emplace();
  list.technicalAnnulment = false;  // whatever the operations are: ANNUL is an operation of its own
  list.compressedContent = false;
  auto& items = list.invoiceOperation.emplace();
  items.reserve(parsed.size());
  std::vector<std::optional<std::string>> invoiceCRCs;
  invoiceCRCs.reserve(parsed.size());
  for (std::size_t i = 0; i < parsed.size(); ++i) {
    v1::InvoiceOperationType& item = items.emplace_back();
    // Indexes start at 1: the third document gets index 3.
    item.index = static_cast<std::int32_t>(i + 1);
    item.operation = parsed[i];
    item.invoice = Common::operation_steps::DocumentBytes(*(*unsecuredxmls)[i], false);
    // The checksum is taken over the bytes just stored in the item, so it covers exactly what is
    // sent. invoiceCRCs also keeps the item order the signature relies on.
    invoiceCRCs.emplace_back(InvoiceChecksum(*item.invoice));
  }

  const std::string signature =
      GenerateRequestSignature(requestId, request.header->_timestamp, xmlSignkey, invoiceCRCs);
  request.user = std::move(*GetUserHeaderType(login, taxNumber, password, signature));
  request.software = std::move(*GetSoftwareType(softwareId));
  request.exchangeToken = exchangeToken;
  // No exchange key is passed, since the token-decryption hook finds no token-exchange answer for
  // this operation.
  return SendRequest<v1::ManageInvoiceRequest, v1::ManageInvoiceResponse>(address.uri, address.path, request,
                                                                          kNoExchangeKey);
}

Communicator::Text Communicator::QueryInvoiceStatusOperation(
    const Text& requestId, const Text& login, const Text& password, const Text& taxNumber,
    const Text& xmlSignkey, const Text& /*exchangeKey*/, const Text& transactionId, bool returnOriginalRequest,
    const Text& softwareId) const {
  const auto address = Common::operation_steps::ReadAddress(settings_, kOperationQueryInvoiceStatus);
  v1::QueryInvoiceStatusRequest request;
  FillEnvelope(request, requestId, login, password, taxNumber, xmlSignkey);
  request.software = std::move(*GetSoftwareType(softwareId));
  request.returnOriginalRequest = returnOriginalRequest;
  // transactionId is passed through as given, and an absent one is not checked here.
  request.transactionId = transactionId;
  return SendRequest<v1::QueryInvoiceStatusRequest, v1::QueryInvoiceStatusResponse>(
      address.uri, address.path, request, kNoExchangeKey);
}

}  // namespace kelvo::Communication
