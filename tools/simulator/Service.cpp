/*
 * Serves the dialect-driven API generations. A Dialect's namespaces and feature flags decide
 * element names and optional parts. Process runs each request through name lookup,
 * well-formedness, root element, schema validation and Authenticate, then dispatches it to one of
 * ten operations. Submissions become transactions, kept in transactions_ by id and in
 * transactionOrder_ by arrival. A transaction's items are judged only when a status query hands it
 * to Finish, which stores accepted invoices in invoices_. The query operations search invoices_ by
 * direction, tax number and filters, paging a hundred at a time, and they hold mutex_ while doing
 * so.
 */
#include "Service.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>
#include <sstream>

#include "ClientState.h"
#include "Digests.h"

namespace kelvo::simulator {
namespace {

// Each paged answer lists at most this many entries per page.
constexpr std::size_t kPageSize = 100;

// Indexed by Service::Operation.
constexpr std::array<OperationInfo, 10> kOperations{{
    {"tokenExchange", "TokenExchangeRequest", "TokenExchangeResponse"},
    {"manageInvoice", "ManageInvoiceRequest", "ManageInvoiceResponse"},
    {"manageAnnulment", "ManageAnnulmentRequest", "ManageAnnulmentResponse"},
    {"queryTransactionStatus", "QueryTransactionStatusRequest", "QueryTransactionStatusResponse"},
    {"queryTaxpayer", "QueryTaxpayerRequest", "QueryTaxpayerResponse"},
    {"queryInvoiceData", "QueryInvoiceDataRequest", "QueryInvoiceDataResponse"},
    {"queryInvoiceDigest", "QueryInvoiceDigestRequest", "QueryInvoiceDigestResponse"},
    {"queryInvoiceCheck", "QueryInvoiceCheckRequest", "QueryInvoiceCheckResponse"},
    {"queryInvoiceChainDigest", "QueryInvoiceChainDigestRequest", "QueryInvoiceChainDigestResponse"},
    {"queryTransactionList", "QueryTransactionListRequest", "QueryTransactionListResponse"},
}};

// Compares as strings, so the bounds order values correctly only when they share one fixed-width
// form such as yyyy-MM-dd. A missing bound is not checked, and both bounds are inclusive.
bool InRange(const std::string& value, const std::optional<std::string>& from, const std::optional<std::string>& to) {
  if (from && value < *from) return false;
  if (to && value > *to) return false;
  return true;
}

// A digest of the user block names its algorithm as API 3.0 requires
// (attribute cryptoType); an API 2.0 digest is plain text.
bool NamesAlgorithm(const Dialect& dialect, const xmlNode* digest, std::string_view algorithm) {
  // When the dialect has no cryptoType attributes, any digest passes; otherwise the attribute must
  // equal the name exactly.
  return !dialect.cryptoTypeAttributes || Attribute(digest, "cryptoType") == algorithm;
}

// The largest invoice the service inflates from compressed content.
constexpr std::size_t kMaxInvoiceBytes = std::size_t{64} * 1024 * 1024;

// With 250 matches, (250 + 99) / 100 gives 3 available pages; with 0 matches, max gives 1. The
// requested page is echoed as given, even past the last page.
std::string PagedCounts(int page, std::size_t total) {
  // An empty result is one empty page: the schemas allow no fewer.
  const std::size_t pages = std::max<std::size_t>(1, (total + kPageSize - 1) / kPageSize);
  return Leaf("currentPage", std::to_string(page)) + Leaf("availablePage", std::to_string(pages));
}

}  // namespace

Service::Service(Directory directory, SchemaSets schemas, ServiceSettings settings, ServiceRecord& record)
    : directory_(std::move(directory)), schemas_(std::move(schemas)), settings_(settings), record_(record) {}

// Unknown operations give nullopt.
std::optional<std::string> Service::AnswerRoot(std::string_view operation) {
  const OperationInfo* info = FindOperation(kOperations, operation);
  return info != nullptr ? std::optional<std::string>(info->responseRoot) : std::nullopt;
}

// The found entry's position in the table is its Operation value, so kOperations must stay in the
// enum's order. An unknown name is answered 404 before the body is examined.
Answer Service::Process(std::string_view operation, const Envelope& envelope) {
  if (const OperationInfo* info = FindOperation(kOperations, operation)) {
    return Process(static_cast<Operation>(info - kOperations.data()), envelope);
  }
  return GeneralExceptionAnswer(404, "INVALID_REQUEST", "No such operation: " + std::string(operation));
}

// Process and every handler dereference envelope.dialect, so this pointer must be set first.
// Submit also keeps it in each transaction, so this generation's dialect must outlive the stored
// transactions.
void DialectGeneration::ReadEnvelope(RequestEnvelope& envelope) const {
  envelope.dialect = &dialect_;
  ReadEnvelopeIn(envelope, dialect_.envelopeNs, dialect_.apiNs);
}

Answer DialectGeneration::GeneralError(int status, const RequestEnvelope& envelope, std::string_view errorCode,
                                       std::string_view message) const {
  // Passes this generation's dialect, so the error is built in the request's own generation.
  return GeneralErrorAnswer(dialect_, status, envelope.requestId, envelope.software, errorCode, message);
}

Answer DialectGeneration::GeneralException(int status, std::string_view errorCode, std::string_view message) const {
  return GeneralExceptionAnswer(status, errorCode, message);
}

std::string DialectGeneration::Document(const Answer& answer, bool declaration, std::string_view rootOverride) const {
  return kelvo::simulator::Document(answer, dialect_, declaration, rootOverride);
}

// The checks run in a fixed order: well-formedness, the request root in the dialect's API
// namespace, the dialect's schema, then authentication. Each failure returns at once, so a
// malformed request never reaches the signature check.
Answer Service::Process(Operation operation, const Envelope& envelope) {
  const Dialect& d = *envelope.dialect;
  const auto& info = kOperations[static_cast<std::size_t>(operation)];
  if (!envelope.doc) {
    return GeneralExceptionAnswer(400, "INVALID_REQUEST", "The request body is not well-formed XML: " + envelope.parseError);
  }
  if (!Is(envelope.root, d.apiNs, info.requestRoot)) {
    return GeneralExceptionAnswer(400, "INVALID_REQUEST",
                                  "Operation " + std::string(info.path) + " expects " + std::string(info.requestRoot) +
                                      " in " + std::string(d.apiNs) + ", not {" + NamespaceOf(envelope.root) + "}" +
                                      LocalName(envelope.root));
  }
  // Each schema error becomes one technical message, cut to 1000 characters. A violation is
  // counted as schemaViolations, not as a rejection by code.
  if (const SchemaSet* schema = SchemaOf(d)) {
    const auto errors = schema->Validate(envelope.doc);
    if (!errors.empty()) {
      std::vector<TechnicalMessage> messages;
      for (const auto& error : errors) messages.push_back({"ERROR", "SCHEMA_VIOLATION", error.substr(0, 1000)});
      Count("schemaViolations");
      return GeneralErrorAnswer(d, 400, envelope.requestId, envelope.software, "SCHEMA_VIOLATION",
                                "Request is not valid against the schema", messages);
    }
  }
  const TechnicalUser* user = nullptr;
  // On success, Authenticate leaves user pointing at a found technical user, which the handlers
  // below dereference.
  if (auto failure = Authenticate(operation, envelope, user)) return *failure;
  switch (operation) {
    case Operation::TokenExchange: return TokenExchange(envelope, *user);
    // Invoice submissions and annulments share Submit, and data and check queries share
    // InvoiceData; the operation tells each which variant to build.
    case Operation::ManageInvoice:
    case Operation::ManageAnnulment: return Submit(operation, envelope, *user);
    case Operation::QueryTransactionStatus: return TransactionStatus(envelope, *user);
    // The taxpayer query uses no user beyond the authentication already done.
    case Operation::QueryTaxpayer: return Taxpayer(envelope);
    case Operation::QueryInvoiceData:
    case Operation::QueryInvoiceCheck: return InvoiceData(operation, envelope, *user);
    case Operation::QueryInvoiceDigest: return InvoiceDigest(envelope, *user);
    case Operation::QueryInvoiceChainDigest: return InvoiceChainDigest(envelope, *user);
    case Operation::QueryTransactionList: return TransactionList(envelope, *user);
  }
  // Reached only for an operation value outside the enumerators.
  return GeneralExceptionAnswer(500, "OPERATION_FAILED", "unknown operation");
}

std::optional<Answer> Service::Authenticate(Operation operation, const Envelope& envelope, const TechnicalUser*& user) {
  const Dialect& d = *envelope.dialect;
  const xmlNode* header = Child(envelope.root, d.envelopeNs, "header");
  const xmlNode* userBlock = Child(envelope.root, d.envelopeNs, "user");
  const auto requestId = ChildText(header, d.envelopeNs, "requestId");
  const auto timestamp = ChildText(header, d.envelopeNs, "timestamp");
  const auto login = ChildText(userBlock, d.envelopeNs, "login");
  // The two digests are kept as nodes, not text, so that their cryptoType attribute can be
  // checked.
  const xmlNode* passwordHash = Child(userBlock, d.envelopeNs, "passwordHash");
  const auto taxNumber = ChildText(userBlock, d.envelopeNs, "taxNumber");
  const xmlNode* signature = Child(userBlock, d.envelopeNs, "requestSignature");
  // Each early rejection is counted as rejected.<code>, for example rejected.INVALID_TIMESTAMP,
  // and answered as a general error in the request's dialect.
  auto error = [&](int status, std::string_view code, std::string_view message) {
    Count("rejected." + std::string(code));
    return GeneralErrorAnswer(d, status, envelope.requestId, envelope.software, code, message);
  };
  if (!requestId || !timestamp || !login || passwordHash == nullptr || !taxNumber || signature == nullptr) {
    return error(400, "INVALID_REQUEST", "The request lacks parts of its header or user block");
  }
  user = directory_.FindUser(*login);
  // Where the dialect uses cryptoType, the password digest must name SHA-512. Its trimmed text
  // must equal Sha512Hex of the stored password. An unknown login and a wrong password give the
  // same answer.
  if (user == nullptr || !NamesAlgorithm(d, passwordHash, "SHA-512") ||
      Trimmed(Text(passwordHash)) != Sha512Hex(user->password)) {
    return error(401, "INVALID_SECURITY_USER", "Invalid login or password");
  }
  if (*taxNumber != user->taxNumber) {
    return error(401, "INVALID_SECURITY_USER", "The technical user does not act for tax number " + *taxNumber);
  }
  const auto time = ParseTimestamp(*timestamp);
  const auto now = Clock::now();
  // A timestamp that is off by more than settings_.maxSkewSeconds in either direction, or that
  // cannot be parsed, is rejected.
  if (!time || std::chrono::abs(now - *time) > std::chrono::seconds(settings_.maxSkewSeconds)) {
    return error(400, "INVALID_TIMESTAMP", "The request timestamp " + *timestamp +
                                               " is not within one day of the service's time " + Timestamp(now));
  }
  // Signature base: request identifier, UTC time to the second, signing key,
  // and for submissions one operation hash per item in index order.
  std::string base = *requestId + CompactUtc(*time) + user->signKey;
  // Each item adds Sha3_512Hex of its operation name followed by its data text. stable_sort orders
  // the hashes by index, with equal indexes kept in document order. For items with indexes 2 and
  // 1, the base ends with item 1's hash, then item 2's.
  if (operation == Operation::ManageInvoice || operation == Operation::ManageAnnulment) {
    const bool invoices = operation == Operation::ManageInvoice;
    const xmlNode* list = Child(envelope.root, d.apiNs, invoices ? "invoiceOperations" : "annulmentOperations");
    std::vector<std::pair<int, std::string>> hashes;
    for (const xmlNode* item : Children(list, d.apiNs, invoices ? "invoiceOperation" : "annulmentOperation")) {
      // The operation name is read from a child that has the same name as the item element.
      const std::string name = Trimmed(ChildText(item, d.apiNs, invoices ? "invoiceOperation" : "annulmentOperation"));
      const std::string data = Trimmed(Text(Child(item, d.apiNs, invoices ? "invoiceData" : "invoiceAnnulment")));
      hashes.emplace_back(IntOr(ChildText(item, d.apiNs, "index"), 0), Sha3_512Hex(name + data));
    }
    std::stable_sort(hashes.begin(), hashes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : hashes) base += entry.second;
  }
  // Where cryptoType is used, the signature must name SHA3-512, and its trimmed text must equal
  // Sha3_512Hex of the whole base.
  if (!NamesAlgorithm(d, signature, "SHA3-512") || Trimmed(Text(signature)) != Sha3_512Hex(base)) {
    return error(400, "INVALID_REQUEST_SIGNATURE", "The request signature is not valid");
  }
  // Checked last and per login, so a request rejected for any other reason never reaches the
  // identifier check.
  if (!requestIds_.FirstUse(user->login, *requestId)) {
    Count("rejected.REQUEST_ID_NOT_UNIQUE");
    return GeneralErrorAnswer(d, 400, envelope.requestId, envelope.software, "REQUEST_ID_NOT_UNIQUE",
                              "The request identifier " + *requestId + " was used before");
  }
  return std::nullopt;
}

// The token is bound to the login and expires tokenValiditySeconds after now. It goes back AES-ECB
// encrypted with the user's exchange key and base64 encoded, and its validity bounds share the
// header's now.
Answer Service::TokenExchange(const Envelope& envelope, const TechnicalUser& user) {
  const Dialect& d = *envelope.dialect;
  const auto now = Clock::now();
  const auto validTo = now + std::chrono::seconds(settings_.tokenValiditySeconds);
  const std::string token = tokens_.Issue(user.login, validTo);
  Count("tokensIssued");
  Answer answer{200, "TokenExchangeResponse", false, OkEnvelope(d, envelope.requestId, envelope.software, now)};
  answer.inner += Leaf("encodedExchangeToken", Base64Encode(AesEcbEncrypt(user.exchangeKey, token)));
  answer.inner += Leaf("tokenValidityFrom", Timestamp(now)) + Leaf("tokenValidityTo", Timestamp(validTo));
  return answer;
}

// Reads the submission into a transaction before spending the token. If the token fails, nothing
// is stored and the parsed transaction is dropped.
Answer Service::Submit(Operation operation, const Envelope& envelope, const TechnicalUser& user) {
  const Dialect& d = *envelope.dialect;
  const bool invoices = operation == Operation::ManageInvoice;
  const auto now = Clock::now();
  const std::string token = Trimmed(ChildText(envelope.root, d.apiNs, "exchangeToken"));
  Transaction transaction;
  // Ids are "SIM" plus 13 random characters.
  transaction.id = "SIM" + RandomText(13);
  transaction.login = user.login;
  transaction.taxNumber = user.taxNumber;
  // The transaction keeps its kind and dialect, because Finish runs later, outside this request,
  // and must judge the items against the submission's own dialect.
  transaction.annulment = !invoices;
  transaction.dialect = &d;
  transaction.received = now;
  const xmlNode* list = Child(envelope.root, d.apiNs, invoices ? "invoiceOperations" : "annulmentOperations");
  // Only invoice submissions can be compressed; an annulment never is.
  transaction.compressed = invoices && IsTrue(ChildText(list, d.apiNs, "compressedContent"));
  for (const xmlNode* node : Children(list, d.apiNs, invoices ? "invoiceOperation" : "annulmentOperation")) {
    Item item;
    item.index = IntOr(ChildText(node, d.apiNs, "index"), 0);
    item.operation = Trimmed(ChildText(node, d.apiNs, invoices ? "invoiceOperation" : "annulmentOperation"));
    item.base64 = Trimmed(Text(Child(node, d.apiNs, invoices ? "invoiceData" : "invoiceAnnulment")));
    // The electronic invoice hash and its cryptoType are kept for the completeness check in
    // FinishInvoice and for the answer of InvoiceData.
    if (const xmlNode* hash = Child(node, d.apiNs, "electronicInvoiceHash")) {
      item.electronicInvoiceHash = Trimmed(Text(hash));
      item.electronicInvoiceHashType = Attribute(hash, "cryptoType");
    }
    transaction.items.push_back(std::move(item));
  }
  // Items are kept in index order, equal indexes in document order, which matches the order
  // Authenticate signed them in.
  std::stable_sort(transaction.items.begin(), transaction.items.end(),
                   [](const Item& a, const Item& b) { return a.index < b.index; });

  // Spend returns an empty string when the token is accepted and otherwise the reason, which
  // becomes the error message.
  if (const std::string problem = tokens_.Spend(token, user.login, now); !problem.empty()) {
    Count("rejected.INVALID_EXCHANGE_TOKEN");
    return GeneralErrorAnswer(d, 400, envelope.requestId, envelope.software, "INVALID_EXCHANGE_TOKEN", problem);
  }
  // The lock covers the counter and both containers, and both containers gain the same id inside
  // it.
  std::lock_guard lock(mutex_);
  Count("transactions");
  Answer answer{200, invoices ? "ManageInvoiceResponse" : "ManageAnnulmentResponse", false,
                OkEnvelope(d, envelope.requestId, envelope.software, now) + Leaf("transactionId", transaction.id)};
  transactionOrder_.push_back(transaction.id);
  transactions_[transaction.id] = std::move(transaction);
  return answer;
}

// Dispatches each item by the transaction's kind. Each item is judged on its own, so one aborted
// item does not stop the others.
void Service::Finish(Transaction& transaction) {
  for (auto& item : transaction.items) {
    if (transaction.annulment) {
      FinishAnnulment(transaction, item);
    } else {
      FinishInvoice(transaction, item);
    }
  }
}

// Turns one submitted invoice into a stored InvoiceRecord or an ABORTED item. Decoding, inflation,
// parsing, the root check and schema validation each abort with SCHEMA_VIOLATION. The
// completeness-hash and duplicate-number checks follow, and only an item that passes all of them
// is stored and marked DONE.
void Service::FinishInvoice(Transaction& transaction, Item& item) {
  const Dialect& d = *transaction.dialect;
  auto abort = [&](std::string code, std::string message) {
    item.status = "ABORTED";
    item.technical.push_back({"ERROR", std::move(code), std::move(message)});
  };
  std::string bytes;
  if (!Base64Decode(item.base64, bytes)) return abort("SCHEMA_VIOLATION", "invoiceData is not base64");
  if (transaction.compressed) {
    std::string compressed = std::move(bytes);
    // Gunzip gets kMaxInvoiceBytes (64 × 1024 × 1024 = 67,108,864 bytes) as its limit, and the
    // abort message states that limit.
    if (!Gunzip(compressed, bytes, kMaxInvoiceBytes)) {
      return abort("SCHEMA_VIOLATION", "invoiceData is not a gzip stream of at most " +
                                           std::to_string(kMaxInvoiceBytes) + " bytes");
    }
  }
  std::string parseError;
  const XmlDoc doc = ParseXml(bytes, &parseError);
  const xmlNode* root = Root(doc);
  if (!doc) return abort("SCHEMA_VIOLATION", "The invoice is not well-formed XML: " + parseError);
  // The root must be InvoiceData in the dialect's data namespace.
  if (!Is(root, d.dataNs, "InvoiceData")) return abort("SCHEMA_VIOLATION", "The invoice's root is not InvoiceData");
  if (const SchemaSet* schema = SchemaOf(d)) {
    // Every schema error is recorded, each cut to 1000 characters, before the item stops.
    for (const auto& error : schema->Validate(doc)) abort("SCHEMA_VIOLATION", error.substr(0, 1000));
    if (item.status == "ABORTED") return;
  }
  // ReadInvoice fills the record from the invoice; its fields drive the checks below and every
  // query.
  InvoiceRecord record = ReadInvoice(root, d);
  // An invoice that is itself the electronic invoice must carry the digest
  // of its data as sent.
  if (record.completenessIndicator == "true" &&
      (item.electronicInvoiceHashType != "SHA3-512" || item.electronicInvoiceHash != Sha3_512Hex(item.base64))) {
    // The digest is taken over the base64 text, not the decoded bytes. With completenessIndicator
    // "true", a missing hash, another cryptoType or a different digest each abort the item.
    return abort("INVALID_ELECTRONIC_INVOICE_HASH",
                 "electronicInvoiceHash is missing or not the SHA3-512 digest of invoiceData");
  }
  // Only CREATE is checked for uniqueness. An earlier stored invoice with the same number and
  // supplier tax number aborts the item with a business message, not a technical one; other
  // operations may reuse a number.
  if (item.operation == "CREATE") {
    for (const auto& stored : invoices_) {
      if (stored.invoiceNumber == record.invoiceNumber && stored.supplierTaxNumber == record.supplierTaxNumber) {
        item.status = "ABORTED";
        item.business.push_back({"ERROR", "INVOICE_NUMBER_NOT_UNIQUE",
                                 "An invoice numbered " + record.invoiceNumber + " was already reported"});
        return;
      }
    }
  }
  // The audit fields come from the transaction, so every item of one submission shares its login
  // and receipt time.
  record.operation = item.operation;
  record.transactionId = transaction.id;
  record.index = item.index;
  record.insCusUser = transaction.login;
  record.insDate = transaction.received;
  record.invoiceDataBase64 = item.base64;
  record.compressed = transaction.compressed;
  record.electronicInvoiceHash = item.electronicInvoiceHash;
  invoices_.push_back(std::move(record));
  Count("invoicesStored");
  item.status = "DONE";
}

// An annulment that fails base64 decoding or parsing has no root, so it fails the root check with
// one message. Otherwise any schema errors, where a schema exists, become its messages. Annulments
// are never added to invoices_.
void Service::FinishAnnulment(const Transaction& transaction, Item& item) {
  const Dialect& d = *transaction.dialect;
  std::string bytes;
  const bool decoded = Base64Decode(item.base64, bytes);
  const XmlDoc doc = decoded ? ParseXml(bytes) : nullptr;
  const xmlNode* root = Root(doc);
  std::vector<std::string> errors;
  if (!Is(root, d.annulNs, "InvoiceAnnulment")) {
    errors.emplace_back("The annulment is not an InvoiceAnnulment document");
  } else if (const SchemaSet* schema = SchemaOf(d)) {
    errors = schema->Validate(doc);
  }
  for (auto& error : errors) item.technical.push_back({"ERROR", "SCHEMA_VIOLATION", std::move(error)});
  item.status = errors.empty() ? "DONE" : "ABORTED";
}

// Answers with per-item results for a transaction the helper finds for the user's tax number; an
// unknown id or an empty transaction gives a plain OK answer. The lock is held throughout, so
// Finish, run on a due transaction through the callback, agrees with the reading below.
Answer Service::TransactionStatus(const Envelope& envelope, const TechnicalUser& user) {
  const Dialect& d = *envelope.dialect;
  const auto now = Clock::now();
  const std::string id = Trimmed(ChildText(envelope.root, d.apiNs, "transactionId"));
  const bool original = IsTrue(ChildText(envelope.root, d.apiNs, "returnOriginalRequest"));
  Answer answer{200, "QueryTransactionStatusResponse", false, OkEnvelope(d, envelope.requestId, envelope.software, now)};
  std::lock_guard lock(mutex_);
  const Transaction* found = QueriedTransaction(transactions_, id, user.taxNumber, settings_, now,
                                                [this](Transaction& due) { Finish(due); });
  if (found == nullptr || found->items.empty()) return answer;
  const Transaction& transaction = *found;
  std::string& out = answer.inner;
  out += "<processingResults>";
  for (const auto& item : transaction.items) {
    out += "<processingResult>" + Leaf("index", std::to_string(item.index)) +
           Leaf("invoiceStatus", transaction.finished ? item.status : "RECEIVED");
    // Statuses and messages appear only once the transaction is finished; before that, each item
    // reads RECEIVED.
    if (transaction.finished) {
      for (const auto& message : item.technical) out += TechnicalMessageXml(message);
      // Business messages come from the duplicate-number check in FinishInvoice.
      for (const auto& message : item.business) {
        out += "<businessValidationMessages>" + Leaf("validationResultCode", message.resultCode) +
               Leaf("validationErrorCode", message.errorCode) + Leaf("message", message.message) +
               "</businessValidationMessages>";
      }
    }
    out += Leaf("compressedContentIndicator", transaction.compressed ? "true" : "false");
    if (original) out += Leaf("originalRequest", item.base64);
    out += "</processingResult>";
  }
  // The version given is that of the dialect the query arrives in.
  out += Leaf("originalRequestVersion", d.version);
  // Annulment transactions add annulmentData. It reads pending until the transaction is finished;
  // after that it reads done, with the query time as the decision date and the submitting login as
  // the decision user.
  if (transaction.annulment) {
    out += "<annulmentData>";
    if (transaction.finished) {
      out += Leaf("annulmentVerificationStatus", "VERIFICATION_DONE") +
             Leaf("annulmentDecisionDate", Timestamp(now)) + Leaf("annulmentDecisionUser", transaction.login);
    } else {
      out += Leaf("annulmentVerificationStatus", "VERIFICATION_PENDING");
    }
    out += "</annulmentData>";
  }
  out += "</processingResults>";
  return answer;
}

// A taxpayer that is missing or invalid gets only taxpayerValidity false. Otherwise infoDate is
// today's date at midnight UTC, and the address list holds a single HQ entry in HU.
Answer Service::Taxpayer(const Envelope& envelope) {
  const Dialect& d = *envelope.dialect;
  const auto now = Clock::now();
  const std::string number = Trimmed(ChildText(envelope.root, d.apiNs, "taxNumber"));
  Answer answer{200, "QueryTaxpayerResponse", false, OkEnvelope(d, envelope.requestId, envelope.software, now)};
  const auto* taxpayer = directory_.FindTaxpayer(number);
  if (taxpayer == nullptr || !taxpayer->valid) {
    answer.inner += Leaf("taxpayerValidity", "false");
    return answer;
  }
  std::string& out = answer.inner;
  out += Leaf("infoDate", DateOf(now) + "T00:00:00.000Z") + Leaf("taxpayerValidity", "true");
  out += "<taxpayerData>" + Leaf("taxpayerName", taxpayer->name);
  if (!taxpayer->shortName.empty()) out += Leaf("taxpayerShortName", taxpayer->shortName);
  out += "<taxNumberDetail>" + Leaf("base:taxpayerId", taxpayer->taxNumber) + Leaf("base:vatCode", taxpayer->vatCode) +
         Leaf("base:countyCode", taxpayer->countyCode) + "</taxNumberDetail>";
  // incorporation is written only for dialects that have it; the short name and VAT group
  // membership only when they are non-empty.
  if (d.incorporation) out += Leaf("incorporation", taxpayer->incorporation);
  if (!taxpayer->vatGroupMembership.empty()) out += Leaf("vatGroupMembership", taxpayer->vatGroupMembership);
  out += "<taxpayerAddressList><taxpayerAddressItem>" + Leaf("taxpayerAddressType", "HQ") + "<taxpayerAddress>" +
         Leaf("base:countryCode", "HU") + Leaf("base:postalCode", taxpayer->postalCode) +
         Leaf("base:city", taxpayer->city) + Leaf("base:streetName", taxpayer->streetName) +
         Leaf("base:publicPlaceCategory", taxpayer->publicPlaceCategory) + Leaf("base:number", taxpayer->number) +
         "</taxpayerAddress></taxpayerAddressItem></taxpayerAddressList></taxpayerData>";
  return answer;
}

// Searches from the newest record back, so when a number was stored more than once, the latest
// matching record is returned. Inbound means the user is the customer, optionally with a given
// supplier; outbound means the user is the supplier.
const InvoiceRecord* Service::FindInvoice(const TechnicalUser& user, const std::string& number, bool inbound,
                                          const std::optional<std::string>& supplier) const {
  for (auto it = invoices_.rbegin(); it != invoices_.rend(); ++it) {
    if (it->invoiceNumber != number) continue;
    if (inbound ? (it->customerTaxNumber == user.taxNumber && (!supplier || it->supplierTaxNumber == *supplier))
                : it->supplierTaxNumber == user.taxNumber) {
      return &*it;
    }
  }
  return nullptr;
}

Answer Service::InvoiceData(Operation operation, const Envelope& envelope, const TechnicalUser& user) {
  const Dialect& d = *envelope.dialect;
  const auto now = Clock::now();
  const xmlNode* query = Child(envelope.root, d.apiNs, "invoiceNumberQuery");
  const std::string number = Trimmed(ChildText(query, d.apiNs, "invoiceNumber"));
  // Any direction other than exactly INBOUND counts as outbound.
  const bool inbound = Trimmed(ChildText(query, d.apiNs, "invoiceDirection")) == "INBOUND";
  const auto supplier = ChildText(query, d.apiNs, "supplierTaxNumber");
  const bool check = operation == Operation::QueryInvoiceCheck;
  Answer answer{200, check ? "QueryInvoiceCheckResponse" : "QueryInvoiceDataResponse", false,
                OkEnvelope(d, envelope.requestId, envelope.software, now)};
  std::lock_guard lock(mutex_);
  const InvoiceRecord* invoice = FindInvoice(user, number, inbound, supplier);
  // The check variant answers true or false; the data variant adds nothing when no invoice is
  // found.
  if (check) {
    answer.inner += Leaf("invoiceCheckResult", invoice != nullptr ? "true" : "false");
    return answer;
  }
  if (invoice == nullptr) return answer;
  // The invoice goes back as its stored base64 text. The hash element appears only if the
  // submission carried one, and it is always labelled SHA3-512.
  answer.inner += "<invoiceDataResult>" + Leaf("invoiceData", invoice->invoiceDataBase64) + "<auditData>" +
                  Leaf("insdate", Timestamp(invoice->insDate)) + Leaf("insCusUser", invoice->insCusUser) +
                  Leaf("source", "XML") + Leaf("transactionId", invoice->transactionId) +
                  Leaf("index", std::to_string(invoice->index)) + Leaf("originalRequestVersion", d.version) +
                  "</auditData>" + Leaf("compressedContentIndicator", invoice->compressed ? "true" : "false") +
                  (invoice->electronicInvoiceHash
                       ? "<electronicInvoiceHash cryptoType=\"SHA3-512\">" + *invoice->electronicInvoiceHash +
                             "</electronicInvoiceHash>"
                       : "") +
                  "</invoiceDataResult>";
  return answer;
}

Answer Service::InvoiceDigest(const Envelope& envelope, const TechnicalUser& user) {
  const Dialect& d = *envelope.dialect;
  const auto now = Clock::now();
  // A page number that is below 1 or unreadable becomes 1.
  const int page = std::max(1, IntOr(ChildText(envelope.root, d.apiNs, "page"), 1));
  const bool inbound = Trimmed(ChildText(envelope.root, d.apiNs, "invoiceDirection")) == "INBOUND";
  const xmlNode* params = Child(envelope.root, d.apiNs, "invoiceQueryParams");
  const xmlNode* mandatory = Child(params, d.apiNs, "mandatoryQueryParams");
  const xmlNode* issueDate = Child(mandatory, d.apiNs, "invoiceIssueDate");
  const xmlNode* insDate = Child(mandatory, d.apiNs, "insDate");
  const auto originalNumber = ChildText(mandatory, d.apiNs, "originalInvoiceNumber");
  const xmlNode* additional = Child(params, d.apiNs, "additionalQueryParams");
  const xmlNode* transactionParams = Child(params, d.apiNs, "transactionQueryParams");
  // A date bound that is missing or fails to parse leaves that side open.
  const std::optional<Clock::time_point> insFrom =
      insDate ? ParseTimestamp(Trimmed(ChildText(insDate, d.apiNs, "dateTimeFrom"))) : std::nullopt;
  const std::optional<Clock::time_point> insTo =
      insDate ? ParseTimestamp(Trimmed(ChildText(insDate, d.apiNs, "dateTimeTo"))) : std::nullopt;

  // An invoice matches when the user is on the requested side and every given filter equals the
  // record; absent filters accept everything.
  auto matches = [&](const InvoiceRecord& invoice) {
    if (inbound ? invoice.customerTaxNumber != user.taxNumber : invoice.supplierTaxNumber != user.taxNumber) return false;
    // Issue dates are compared as text, with both ends inclusive.
    if (issueDate && !InRange(invoice.invoiceIssueDate, ChildText(issueDate, d.apiNs, "dateFrom"),
                              ChildText(issueDate, d.apiNs, "dateTo"))) {
      return false;
    }
    if (insFrom && invoice.insDate < *insFrom) return false;
    if (insTo && invoice.insDate > *insTo) return false;
    if (originalNumber && invoice.originalInvoiceNumber != *originalNumber) return false;
    // An absent filter element accepts any value. A present one needs an exact match, and an empty
    // optional on the record never equals it.
    auto same = [&](const char* name, const std::optional<std::string>& value) {
      const auto wanted = ChildText(additional, d.apiNs, name);
      return !wanted || value == *wanted;
    };
    // The partner is the supplier for inbound queries and the customer for outbound ones.
    const std::optional<std::string> partner = inbound ? std::optional(invoice.supplierTaxNumber) : invoice.customerTaxNumber;
    // The source is always XML here, so a source filter with any other value excludes every
    // invoice.
    if (!same("taxNumber", partner) || !same("invoiceCategory", invoice.invoiceCategory) ||
        !same("paymentMethod", invoice.paymentMethod) || !same("invoiceAppearance", invoice.invoiceAppearance) ||
        !same("source", std::string("XML")) || !same("currency", invoice.currency)) {
      return false;
    }
    // Transaction filters compare the id, index and operation; an unreadable index counts as 0.
    if (const auto id = ChildText(transactionParams, d.apiNs, "transactionId"); id && *id != invoice.transactionId) return false;
    if (const auto index = ChildText(transactionParams, d.apiNs, "index"); index && IntOr(index, 0) != invoice.index) return false;
    if (const auto op = ChildText(transactionParams, d.apiNs, "invoiceOperation"); op && *op != invoice.operation) return false;
    return true;
  };

  Answer answer{200, "QueryInvoiceDigestResponse", false, OkEnvelope(d, envelope.requestId, envelope.software, now)};
  std::lock_guard lock(mutex_);
  std::vector<const InvoiceRecord*> found;
  // Matches keep storage order, which is the order in which invoices were finished.
  for (const auto& invoice : invoices_) {
    if (matches(invoice)) found.push_back(&invoice);
  }
  std::string& out = answer.inner;
  out += "<invoiceDigestResult>" + PagedCounts(page, found.size());
  // Page p covers matches (p − 1) × 100 through p × 100 − 1. With 250 matches, page 3 lists
  // entries 200 to 249; a page past the end lists none but still reports the counts.
  for (std::size_t i = (static_cast<std::size_t>(page) - 1) * kPageSize; i < found.size() && i < page * kPageSize; ++i) {
    const InvoiceRecord& invoice = *found[i];
    // The element names for group member tax numbers come from the dialect, and
    // completenessIndicator is written only where the dialect has it.
    out += "<invoiceDigest>" + Leaf("invoiceNumber", invoice.invoiceNumber) +
           Leaf("invoiceOperation", invoice.operation) + Leaf("invoiceCategory", invoice.invoiceCategory) +
           Leaf("invoiceIssueDate", invoice.invoiceIssueDate) + Leaf("supplierTaxNumber", invoice.supplierTaxNumber) +
           OptionalLeaf(d.supplierGroupTaxNumber, invoice.supplierGroupMemberTaxNumber) +
           Leaf("supplierName", invoice.supplierName) + OptionalLeaf("customerTaxNumber", invoice.customerTaxNumber) +
           OptionalLeaf(d.customerGroupTaxNumber, invoice.customerGroupMemberTaxNumber) +
           OptionalLeaf("customerName", invoice.customerName) + OptionalLeaf("paymentMethod", invoice.paymentMethod) +
           OptionalLeaf("paymentDate", invoice.paymentDate) +
           OptionalLeaf("invoiceAppearance", invoice.invoiceAppearance) + Leaf("source", "XML") +
           OptionalLeaf("invoiceDeliveryDate", invoice.invoiceDeliveryDate) + OptionalLeaf("currency", invoice.currency) +
           OptionalLeaf("invoiceNetAmount", invoice.invoiceNetAmount) +
           OptionalLeaf("invoiceNetAmountHUF", invoice.invoiceNetAmountHUF) +
           OptionalLeaf("invoiceVatAmount", invoice.invoiceVatAmount) +
           OptionalLeaf("invoiceVatAmountHUF", invoice.invoiceVatAmountHUF) + Leaf("transactionId", invoice.transactionId) +
           Leaf("index", std::to_string(invoice.index)) +
           OptionalLeaf("originalInvoiceNumber", invoice.originalInvoiceNumber) +
           OptionalLeaf("modificationIndex", invoice.modificationIndex) + Leaf("insDate", Timestamp(invoice.insDate)) +
           (d.completenessIndicator ? OptionalLeaf("completenessIndicator", invoice.completenessIndicator) : "") +
           "</invoiceDigest>";
  }
  out += "</invoiceDigestResult>";
  return answer;
}

// Collects the user's invoices whose own number or original invoice number equals the queried
// number, so a base invoice and its modifications form one chain in storage order. An optional
// partner tax number narrows the chain.
Answer Service::InvoiceChainDigest(const Envelope& envelope, const TechnicalUser& user) {
  const Dialect& d = *envelope.dialect;
  const auto now = Clock::now();
  const int page = std::max(1, IntOr(ChildText(envelope.root, d.apiNs, "page"), 1));
  const xmlNode* query = Child(envelope.root, d.apiNs, "invoiceChainQuery");
  const std::string number = Trimmed(ChildText(query, d.apiNs, "invoiceNumber"));
  const bool inbound = Trimmed(ChildText(query, d.apiNs, "invoiceDirection")) == "INBOUND";
  const auto partner = ChildText(query, d.apiNs, "taxNumber");
  Answer answer{200, "QueryInvoiceChainDigestResponse", false, OkEnvelope(d, envelope.requestId, envelope.software, now)};
  std::lock_guard lock(mutex_);
  std::vector<const InvoiceRecord*> chain;
  for (const auto& invoice : invoices_) {
    const bool mine = inbound ? invoice.customerTaxNumber == user.taxNumber : invoice.supplierTaxNumber == user.taxNumber;
    const bool partnerMatches = !partner || (inbound ? invoice.supplierTaxNumber == *partner : invoice.customerTaxNumber == *partner);
    if (mine && partnerMatches && (invoice.invoiceNumber == number || invoice.originalInvoiceNumber == number)) {
      chain.push_back(&invoice);
    }
  }
  std::string& out = answer.inner;
  out += "<invoiceChainDigestResult>" + PagedCounts(page, chain.size());
  for (std::size_t i = (static_cast<std::size_t>(page) - 1) * kPageSize; i < chain.size() && i < page * kPageSize; ++i) {
    const InvoiceRecord& invoice = *chain[i];
    out += "<invoiceChainElement><invoiceChainDigest>" + Leaf("invoiceNumber", invoice.invoiceNumber) +
           Leaf("invoiceOperation", invoice.operation) + Leaf("supplierTaxNumber", invoice.supplierTaxNumber) +
           OptionalLeaf("customerTaxNumber", invoice.customerTaxNumber) + Leaf("insDate", Timestamp(invoice.insDate)) +
           Leaf("originalRequestVersion", d.version) + "</invoiceChainDigest></invoiceChainElement>";
  }
  out += "</invoiceChainDigestResult>";
  return answer;
}

// Lists the user's transactions in arrival order from transactionOrder_, filtered by receipt time
// and status. This query does not itself finish due transactions.
Answer Service::TransactionList(const Envelope& envelope, const TechnicalUser& user) {
  const Dialect& d = *envelope.dialect;
  const auto now = Clock::now();
  const int page = std::max(1, IntOr(ChildText(envelope.root, d.apiNs, "page"), 1));
  const xmlNode* insDate = Child(envelope.root, d.apiNs, "insDate");
  // A bound that is absent or unparseable leaves that side open.
  const auto from = ParseTimestamp(Trimmed(ChildText(insDate, d.apiNs, "dateTimeFrom")));
  const auto to = ParseTimestamp(Trimmed(ChildText(insDate, d.apiNs, "dateTimeTo")));
  const auto wantedStatus = ChildText(envelope.root, d.apiNs, "requestStatus");
  Answer answer{200, "QueryTransactionListResponse", false, OkEnvelope(d, envelope.requestId, envelope.software, now)};
  std::lock_guard lock(mutex_);
  std::vector<const Transaction*> found;
  for (const auto& id : transactionOrder_) {
    // at() relies on every id in transactionOrder_ having an entry in transactions_, which Submit
    // ensures by adding both under the same lock.
    const Transaction& transaction = transactions_.at(id);
    // The status filter compares against FINISHED or RECEIVED, derived from finished.
    const std::string status = transaction.finished ? "FINISHED" : "RECEIVED";
    if (transaction.taxNumber != user.taxNumber || (from && transaction.received < *from) ||
        (to && transaction.received > *to) || (wantedStatus && *wantedStatus != status)) {
      continue;
    }
    found.push_back(&transaction);
  }
  std::string& out = answer.inner;
  out += "<transactionListResult>" + PagedCounts(page, found.size());
  for (std::size_t i = (static_cast<std::size_t>(page) - 1) * kPageSize; i < found.size() && i < page * kPageSize; ++i) {
    const Transaction& transaction = *found[i];
    // requestStatus and technicalAnnulment appear only for dialects with transactionRequestStatus.
    // itemCount is at least 1, even for a transaction with no items.
    out += "<transaction>" + Leaf("insDate", Timestamp(transaction.received)) + Leaf("insCusUser", transaction.login) +
           Leaf("source", "XML") + Leaf("transactionId", transaction.id) +
           (d.transactionRequestStatus ? Leaf("requestStatus", transaction.finished ? "FINISHED" : "RECEIVED") +
                                             Leaf("technicalAnnulment", transaction.annulment ? "true" : "false")
                                       : "") +
           Leaf("originalRequestVersion", d.version) +
           Leaf("itemCount", std::to_string(std::max<std::size_t>(1, transaction.items.size()))) + "</transaction>";
  }
  out += "</transactionListResult>";
  return answer;
}

// Schema sets are keyed by dialect address. A dialect without one gets null, and callers then skip
// validation.
const SchemaSet* Service::SchemaOf(const Dialect& dialect) const {
  const auto found = schemas_.find(&dialect);
  return found == schemas_.end() ? nullptr : found->second.get();
}

}  // namespace kelvo::simulator
