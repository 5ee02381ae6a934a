#pragma once
// The simulated service's API 3.0 and API 2.0 generations (Dialect.h), at
// /invoiceService/v3/ and /invoiceService/v2/: authenticates each request the
// way the real one does (password digest, request signature, timestamp
// window, unique request identifiers, single-use exchange tokens), validates
// it against the official schemas when they are given, and answers the
// operations from what it was told before. One service state serves both
// dialects, as the real service's one database did: a token, transaction or
// invoice of one generation is known to the other.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Answers.h"
#include "ClientState.h"
#include "Dialect.h"
#include "Directory.h"
#include "Generation.h"
#include "InvoiceRecord.h"
#include "ServiceRecord.h"
#include "Xml.h"

namespace kelvo::simulator {

// How the generations behave, the same for each.
struct ServiceSettings {
  int doneAfterQueries = 1;                     // status queries answered RECEIVED before the outcome
  std::optional<long> doneAfterMs;              // when set, time decides instead of the count
  long tokenValiditySeconds = 300;
  long maxSkewSeconds = 24 * 60 * 60;
};

// The transaction `id` as a status query of the taxpayer `taxNumber` sees it
// now: null when it is unknown or another taxpayer's (the service tells
// nothing about those); else counted as queried, and settled by `finish`
// when its outcome is due (after doneAfterMs, or else after
// doneAfterQueries queries).
template <class Transaction, class Finish>
Transaction* QueriedTransaction(std::map<std::string, Transaction>& transactions, const std::string& id,
                                const std::string& taxNumber, const ServiceSettings& settings,
                                Clock::time_point now, Finish&& finish) {
  const auto found = transactions.find(id);
  if (found == transactions.end() || found->second.taxNumber != taxNumber) return nullptr;
  Transaction& transaction = found->second;
  const bool due = settings.doneAfterMs
                       ? now - transaction.received >= std::chrono::milliseconds(*settings.doneAfterMs)
                       : transaction.statusQueries >= settings.doneAfterQueries;
  ++transaction.statusQueries;
  if (due && !transaction.finished) {
    transaction.finished = true;
    finish(transaction);
  }
  return &transaction;
}

// The schema set of each dialect whose requests are validated.
using SchemaSets = std::map<const Dialect*, std::shared_ptr<const SchemaSet>>;

class Service {
 public:
  // Counts what it does (tokens issued, rejections...) in `record`, which
  // must outlive it.
  Service(Directory directory, SchemaSets schemas, ServiceSettings settings, ServiceRecord& record);

  // The answer root of an operation, or nothing for one the service lacks.
  static std::optional<std::string> AnswerRoot(std::string_view operation);
  // The answer to a request of the operation in the dialect the envelope
  // names (RequestEnvelope::dialect).
  Answer Process(std::string_view operation, const RequestEnvelope& envelope);

 private:
  enum class Operation {
    TokenExchange,
    ManageInvoice,
    ManageAnnulment,
    QueryTransactionStatus,
    QueryTaxpayer,
    QueryInvoiceData,
    QueryInvoiceDigest,
    QueryInvoiceCheck,
    QueryInvoiceChainDigest,
    QueryTransactionList,
  };
  using Envelope = RequestEnvelope;
  using Item = SubmittedItem;
  struct Transaction : SubmittedTransaction {
    std::string id;
    const Dialect* dialect = &kApi3;  // of the submission, and so of its documents
    bool annulment = false;
  };
  Answer Process(Operation operation, const Envelope& envelope);
  void Count(std::string_view counter) { record_.Count(counter); }
  std::optional<Answer> Authenticate(Operation operation, const Envelope& envelope, const TechnicalUser*& user);
  Answer TokenExchange(const Envelope& envelope, const TechnicalUser& user);
  Answer Submit(Operation operation, const Envelope& envelope, const TechnicalUser& user);
  Answer TransactionStatus(const Envelope& envelope, const TechnicalUser& user);
  Answer Taxpayer(const Envelope& envelope);
  Answer InvoiceData(Operation operation, const Envelope& envelope, const TechnicalUser& user);
  Answer InvoiceDigest(const Envelope& envelope, const TechnicalUser& user);
  Answer InvoiceChainDigest(const Envelope& envelope, const TechnicalUser& user);
  Answer TransactionList(const Envelope& envelope, const TechnicalUser& user);

  void Finish(Transaction& transaction);
  void FinishInvoice(Transaction& transaction, Item& item);
  void FinishAnnulment(const Transaction& transaction, Item& item);
  const SchemaSet* SchemaOf(const Dialect& dialect) const;
  const InvoiceRecord* FindInvoice(const TechnicalUser& user, const std::string& number, bool inbound,
                                   const std::optional<std::string>& supplier) const;

  Directory directory_;
  SchemaSets schemas_;
  ServiceSettings settings_;
  ServiceRecord& record_;

  RequestIds requestIds_;
  ExchangeTokens tokens_;

  mutable std::mutex mutex_;  // everything below
  std::map<std::string, Transaction> transactions_;
  std::vector<std::string> transactionOrder_;
  std::vector<InvoiceRecord> invoices_;
};

// One dialect of the service as a generation of the front (Front.h): its
// path prefix, namespaces and answer documents, the service's shared state
// behind it.
class DialectGeneration : public Generation {
 public:
  // The service must outlive the generation.
  DialectGeneration(Service& service, const Dialect& dialect) : service_(service), dialect_(dialect) {}

  std::string_view PathPrefix() const override { return dialect_.pathPrefix; }
  std::optional<std::string> AnswerRoot(std::string_view operation) const override {
    return Service::AnswerRoot(operation);
  }
  std::string_view AnswerNamespace() const override { return dialect_.apiNs; }
  void ReadEnvelope(RequestEnvelope& envelope) const override;
  Answer Process(std::string_view operation, const RequestEnvelope& envelope) override {
    return service_.Process(operation, envelope);
  }
  Answer GeneralError(int status, const RequestEnvelope& envelope, std::string_view errorCode,
                      std::string_view message) const override;
  Answer GeneralException(int status, std::string_view errorCode, std::string_view message) const override;
  std::string Document(const Answer& answer, bool declaration, std::string_view rootOverride) const override;

 private:
  Service& service_;
  const Dialect& dialect_;
};

}  // namespace kelvo::simulator
