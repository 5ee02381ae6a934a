/*
 * Serves the API 1.x operations. Process checks the operation name, well-formedness, the root
 * element and, when a schema exists for the request's version, schema validity; Authenticate then
 * checks credentials, timestamp, signature and request-identifier uniqueness before one of three
 * handlers runs. A token exchange issues a token that a later submission spends. A submission is
 * stored under a generated transaction id, with its items in index order and its invoices unread.
 * The invoices are judged only when the status query's helper passes a due transaction to Finish,
 * and transactions_ is used only under mutex_.
 */
#include "LegacyService.h"

#include <algorithm>
#include <array>

#include "Digests.h"
#include "LegacyAnswers.h"

namespace kelvo::simulator {
namespace {

constexpr std::string_view kPathPrefix = "/invoiceService/v1/";
// Only the exact text "1.0" selects version 1.0; see RequestVersionOf.
constexpr std::string_view kVersion10 = "1.0";
constexpr std::string_view kVersion11 = "1.1";

// Indexed by LegacyService::Operation.
constexpr std::array<OperationInfo, 3> kOperations{{
    {"tokenExchange", "TokenExchangeRequest", "TokenExchangeResponse"},
    {"manageInvoice", "ManageInvoiceRequest", "ManageInvoiceResponse"},
    {"queryInvoiceStatus", "QueryInvoiceStatusRequest", "QueryInvoiceStatusResponse"},
}};

// The items of a submission in index order.
std::vector<SubmittedItem> SubmittedItems(const xmlNode* root) {
  std::vector<SubmittedItem> items;
  const xmlNode* list = Child(root, kLegacyApiNs, "invoiceOperations");
  for (const xmlNode* node : Children(list, kLegacyApiNs, "invoiceOperation")) {
    SubmittedItem& item = items.emplace_back();
    // An index that IntOr cannot read counts as 0, which sorts before every positive index.
    item.index = IntOr(ChildText(node, kLegacyApiNs, "index"), 0);
    item.operation = Trimmed(ChildText(node, kLegacyApiNs, "operation"));
    item.base64 = Trimmed(Text(Child(node, kLegacyApiNs, "invoice")));
  }
  // stable_sort keeps document order among equal indexes: items with indexes 2, 1, 1 come out as
  // the two 1s in their document order, then the 2. The signature base in Authenticate and the
  // stored transaction both rely on this order.
  std::stable_sort(items.begin(), items.end(),
                   [](const SubmittedItem& a, const SubmittedItem& b) { return a.index < b.index; });
  return items;
}

}  // namespace

LegacyService::LegacyService(Directory directory, Schemas schemas, ServiceSettings settings, ServiceRecord& record)
    : directory_(std::move(directory)), schemas_(std::move(schemas)), settings_(settings), record_(record) {}

std::string_view LegacyService::PathPrefix() const { return kPathPrefix; }

// Maps an operation name to its response root; an unknown name gives nullopt.
std::optional<std::string> LegacyService::AnswerRoot(std::string_view operation) const {
  const OperationInfo* info = FindOperation(kOperations, operation);
  return info != nullptr ? std::optional<std::string>(info->responseRoot) : std::nullopt;
}

std::string_view LegacyService::AnswerNamespace() const { return kLegacyApiNs; }

void LegacyService::ReadEnvelope(RequestEnvelope& envelope) const { ReadEnvelopeIn(envelope, kLegacyApiNs, kLegacyApiNs); }

// Anything other than exactly "1.0" after trimming, including a missing element or "2.0", is
// treated as "1.1". The answer headers therefore echo one of the two versions only.
std::string LegacyService::RequestVersionOf(const RequestEnvelope& envelope) {
  const std::string version = Trimmed(ChildText(Child(envelope.root, kLegacyApiNs, "header"), kLegacyApiNs, "requestVersion"));
  return version == kVersion10 ? std::string(kVersion10) : std::string(kVersion11);
}

// Returns null when the chosen version has no schema set, and every caller then skips validation.
const SchemaSet* LegacyService::SchemaOf(const std::string& requestVersion) const {
  return requestVersion == kVersion10 ? schemas_.version10.get() : schemas_.version11.get();
}

Answer LegacyService::GeneralError(int status, const RequestEnvelope& envelope, std::string_view errorCode,
                                   std::string_view message) const {
  return legacy::GeneralErrorAnswer(status, envelope.requestId, RequestVersionOf(envelope), envelope.software,
                                    errorCode, message);
}

Answer LegacyService::GeneralException(int status, std::string_view errorCode, std::string_view message) const {
  return legacy::GeneralExceptionAnswer(status, errorCode, message);
}

std::string LegacyService::Document(const Answer& answer, bool declaration, std::string_view rootOverride) const {
  return legacy::Document(answer, declaration, rootOverride);
}

// Counts each rejection under its error code, for example "rejected.INVALID_REQUEST", before
// building the error answer.
Answer LegacyService::Error(int status, const RequestEnvelope& envelope, std::string_view errorCode,
                            std::string_view message, const std::vector<TechnicalMessage>& technical) {
  record_.Count("rejected." + std::string(errorCode));
  return legacy::GeneralErrorAnswer(status, envelope.requestId, RequestVersionOf(envelope), envelope.software,
                                    errorCode, message, technical);
}

Answer LegacyService::Process(std::string_view operationName, const RequestEnvelope& envelope) {
  // An unknown name gets a 404 exception answer without a header, before the body is looked at.
  const OperationInfo* found = FindOperation(kOperations, operationName);
  if (found == nullptr) {
    return GeneralException(404, "INVALID_REQUEST", "No such operation: " + std::string(operationName));
  }
  // The entry's position in the table is the enum value, so kOperations must stay in Operation's
  // order.
  const auto operation = static_cast<Operation>(found - kOperations.data());
  if (!envelope.doc) {
    return GeneralException(400, "INVALID_REQUEST", "The request body is not well-formed XML: " + envelope.parseError);
  }
  // The root must be the operation's request element in the API namespace; the message shows the
  // actual root as {namespace}localName.
  if (!Is(envelope.root, kLegacyApiNs, found->requestRoot)) {
    return GeneralException(400, "INVALID_REQUEST",
                            "Operation " + std::string(found->path) + " expects " + std::string(found->requestRoot) +
                                " in " + std::string(kLegacyApiNs) + ", not {" + NamespaceOf(envelope.root) + "}" +
                                LocalName(envelope.root));
  }
  // Validation uses the request's own version. A violation answers 400 with one technical message
  // per error, each cut to 1000 characters, and is counted as schemaViolations rather than as a
  // rejection by code.
  if (const SchemaSet* schema = SchemaOf(RequestVersionOf(envelope))) {
    const auto errors = schema->Validate(envelope.doc);
    if (!errors.empty()) {
      std::vector<TechnicalMessage> messages;
      for (const auto& error : errors) messages.push_back({"ERROR", "SCHEMA_VIOLATION", error.substr(0, 1000)});
      record_.Count("schemaViolations");
      return legacy::GeneralErrorAnswer(400, envelope.requestId, RequestVersionOf(envelope), envelope.software,
                                        "SCHEMA_VIOLATION", "Request is not valid against the schema", messages);
    }
  }
  const TechnicalUser* user = nullptr;
  // Whenever Authenticate returns no answer, it has left user pointing at a found technical user,
  // so the handlers below can dereference it.
  if (auto failure = Authenticate(operation, envelope, user)) return *failure;
  switch (operation) {
    case Operation::TokenExchange: return TokenExchange(envelope, *user);
    case Operation::ManageInvoice: return ManageInvoice(envelope, *user);
    case Operation::QueryInvoiceStatus: return QueryInvoiceStatus(envelope, *user);
  }
  // Reached only if operation holds a value outside the enumerators.
  return GeneralException(500, "OPERATION_FAILED", "unknown operation");
}

std::optional<Answer> LegacyService::Authenticate(Operation operation, const RequestEnvelope& envelope,
                                                  const TechnicalUser*& user) {
  const xmlNode* header = Child(envelope.root, kLegacyApiNs, "header");
  const xmlNode* userBlock = Child(envelope.root, kLegacyApiNs, "user");
  const auto requestId = ChildText(header, kLegacyApiNs, "requestId");
  const auto timestamp = ChildText(header, kLegacyApiNs, "timestamp");
  const auto login = ChildText(userBlock, kLegacyApiNs, "login");
  const auto passwordHash = ChildText(userBlock, kLegacyApiNs, "passwordHash");
  const auto taxNumber = ChildText(userBlock, kLegacyApiNs, "taxNumber");
  const auto signature = ChildText(userBlock, kLegacyApiNs, "requestSignature");
  // All six texts must be present; the answer does not say which one is missing.
  if (!requestId || !timestamp || !login || !passwordHash || !taxNumber || !signature) {
    return Error(400, envelope, "INVALID_REQUEST", "The request lacks parts of its header or user block");
  }
  user = directory_.FindUser(*login);
  // An unknown login and a wrong password give the same answer. The hash is compared as exact text
  // with Sha512Hex of the stored password.
  if (user == nullptr || *passwordHash != Sha512Hex(user->password)) {
    return Error(401, envelope, "INVALID_SECURITY_USER", "Invalid login or password");
  }
  if (*taxNumber != user->taxNumber) {
    return Error(401, envelope, "INVALID_SECURITY_USER",
                 "The technical user does not act for tax number " + *taxNumber);
  }
  const auto time = ParseTimestamp(*timestamp);
  const auto now = Clock::now();
  // The skew is checked in both directions: a time more than settings_.maxSkewSeconds ahead of or
  // behind the service fails, as does a timestamp that ParseTimestamp rejects.
  if (!time || std::chrono::abs(now - *time) > std::chrono::seconds(settings_.maxSkewSeconds)) {
    return Error(400, envelope, "INVALID_TIMESTAMP",
                 "The request timestamp " + *timestamp + " is not within one day of the service's time " +
                     Timestamp(now));
  }
  // Signature base: request identifier, UTC time to the second, signing key,
  // and for submissions the CRC-32 of each item's base64 text, in decimal, in
  // index order. The digest is SHA-512.
  std::string base = *requestId + CompactUtc(*time) + user->signKey;
  // SubmittedItems re-reads the items in the same sorted order that ManageInvoice stores, so the
  // signature and the later processing agree on the order.
  if (operation == Operation::ManageInvoice) {
    for (const SubmittedItem& item : SubmittedItems(envelope.root)) base += std::to_string(Crc32(item.base64));
  }
  // The signature is compared with Sha512Hex of the base as exact text, with no trimming.
  if (*signature != Sha512Hex(base)) {
    return Error(400, envelope, "INVALID_REQUEST_SIGNATURE", "The request signature is not valid");
  }
  // The identifier is checked last and per login, so a request rejected by any earlier check never
  // reaches this uniqueness test.
  if (!requestIds_.FirstUse(user->login, *requestId)) {
    return Error(400, envelope, "REQUEST_ID_NOT_UNIQUE", "The request identifier " + *requestId + " was used before");
  }
  return std::nullopt;
}

// Issues a token bound to the login that expires settings_.tokenValiditySeconds after now. The
// token goes back AES-ECB encrypted with the user's exchange key and base64 encoded. Both validity
// bounds use the same now as the header.
Answer LegacyService::TokenExchange(const RequestEnvelope& envelope, const TechnicalUser& user) {
  const auto now = Clock::now();
  const auto validTo = now + std::chrono::seconds(settings_.tokenValiditySeconds);
  const std::string token = tokens_.Issue(user.login, validTo);
  record_.Count("tokensIssued");
  Answer answer{200, "TokenExchangeResponse", false,
                legacy::OkEnvelope(envelope.requestId, RequestVersionOf(envelope), envelope.software, now)};
  answer.inner += Leaf("encodedExchangeToken", Base64Encode(AesEcbEncrypt(user.exchangeKey, token)));
  answer.inner += Leaf("tokenValidityFrom", Timestamp(now)) + Leaf("tokenValidityTo", Timestamp(validTo));
  return answer;
}

Answer LegacyService::ManageInvoice(const RequestEnvelope& envelope, const TechnicalUser& user) {
  const auto now = Clock::now();
  const std::string token = Trimmed(ChildText(envelope.root, kLegacyApiNs, "exchangeToken"));
  // The token is spent before anything is stored. Spend returns an empty string on success and
  // otherwise the reason, which becomes the error message.
  if (const std::string problem = tokens_.Spend(token, user.login, now); !problem.empty()) {
    return Error(400, envelope, "INVALID_EXCHANGE_TOKEN", problem);
  }
  Transaction transaction;
  transaction.login = user.login;
  transaction.taxNumber = user.taxNumber;
  transaction.requestVersion = RequestVersionOf(envelope);
  transaction.received = now;
  // compressedContent is read as a flag; Finish later aborts the invoices of a compressed
  // transaction.
  transaction.compressed = IsTrue(ChildText(Child(envelope.root, kLegacyApiNs, "invoiceOperations"), kLegacyApiNs,
                                            "compressedContent"));
  transaction.items = SubmittedItems(envelope.root);
  // Ids are "SIM1" plus 12 random characters; the map assignment below replaces any transaction
  // that already has the same id.
  const std::string id = "SIM1" + RandomText(12);
  record_.Count("transactions");
  {
    // Only the map insertion needs the lock; the counter is updated before it.
    std::lock_guard lock(mutex_);
    transactions_[id] = std::move(transaction);
  }
  Answer answer{200, "ManageInvoiceResponse", false,
                legacy::OkEnvelope(envelope.requestId, RequestVersionOf(envelope), envelope.software, now) +
                    Leaf("transactionId", id)};
  return answer;
}

// Judges every item of a due transaction in place. Each failure adds a SCHEMA_VIOLATION technical
// message and marks the item ABORTED. A structural failure ends that item's checks, so the order
// base64, compression, well-formedness, root element, schema decides which message a client sees.
void LegacyService::Finish(Transaction& transaction) const {
  const SchemaSet* schema = SchemaOf(transaction.requestVersion);
  for (SubmittedItem& item : transaction.items) {
    auto abort = [&item](std::string message) {
      item.status = "ABORTED";
      item.technical.push_back({"ERROR", "SCHEMA_VIOLATION", std::move(message)});
    };
    std::string bytes;
    std::string parseError;
    if (!Base64Decode(item.base64, bytes)) {
      abort("invoice is not base64");
      continue;
    }
    // Compressed content is never inflated here, so every item of a compressed transaction that
    // decodes as base64 ends ABORTED.
    if (transaction.compressed) {
      abort("The simulator does not read compressed content");
      continue;
    }
    const XmlDoc doc = ParseXml(bytes, &parseError);
    if (!doc) {
      abort("The invoice is not well-formed XML: " + parseError);
      continue;
    }
    if (!Is(Root(doc), kLegacyDataNs, "Invoice")) {
      abort("The invoice's root is not Invoice in " + std::string(kLegacyDataNs));
      continue;
    }
    // Each schema error becomes its own message, cut to 1000 characters; with no schema for the
    // submission's version, this step is skipped.
    if (schema != nullptr) {
      for (const auto& error : schema->Validate(doc)) abort(error.substr(0, 1000));
    }
    // Only an item that passed every check becomes DONE.
    if (item.status != "ABORTED") item.status = "DONE";
  }
}

// Answers with the transaction's items if the helper finds it for the user's tax number. An
// unknown id or an empty transaction gives a plain OK answer with no processingResults.
Answer LegacyService::QueryInvoiceStatus(const RequestEnvelope& envelope, const TechnicalUser& user) {
  const auto now = Clock::now();
  const std::string version = RequestVersionOf(envelope);
  const std::string id = Trimmed(ChildText(envelope.root, kLegacyApiNs, "transactionId"));
  const bool original = IsTrue(ChildText(envelope.root, kLegacyApiNs, "returnOriginalRequest"));
  Answer answer{200, "QueryInvoiceStatusResponse", false,
                legacy::OkEnvelope(envelope.requestId, version, envelope.software, now)};
  // The lock is held from the lookup to the end. Finish, run through the callback on a due
  // transaction, and the reading below therefore see one state.
  std::lock_guard lock(mutex_);
  const Transaction* found = QueriedTransaction(transactions_, id, user.taxNumber, settings_, now,
                                                [this](Transaction& due) { Finish(due); });
  if (found == nullptr || found->items.empty()) return answer;
  const Transaction& transaction = *found;
  std::string& out = answer.inner;
  out += "<processingResults>";
  for (const SubmittedItem& item : transaction.items) {
    // Until the transaction is finished, each item reads RECEIVED and no technical messages are
    // shown.
    out += "<processingResult>" + Leaf("index", std::to_string(item.index)) +
           Leaf("invoiceStatus", transaction.finished ? item.status : "RECEIVED");
    if (transaction.finished) {
      for (const auto& message : item.technical) out += legacy::TechnicalMessageXml(message);
    }
    out += Leaf("compressedContentIndicator", transaction.compressed ? "true" : "false");
    // With returnOriginalRequest true, each item echoes the base64 invoice text as submitted.
    if (original) out += Leaf("originalRequest", item.base64);
    out += "</processingResult>";
  }
  // The element exists from version 1.1 of the schema on.
  if (version != kVersion10) out += Leaf("originalRequestVersion", transaction.requestVersion);
  out += "</processingResults>";
  return answer;
}

}  // namespace kelvo::simulator
