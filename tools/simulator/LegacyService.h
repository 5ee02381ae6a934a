#pragma once
// The simulated service's API 1.x generation, at /invoiceService/v1/ (the
// real service retired it in 2020): tokenExchange, manageInvoice and
// queryInvoiceStatus, every element in /OSA/1.0/api. With schemas given, a
// request is validated against the schema of its own requestVersion ("1.0"
// against api-1.0, any other against api-1.1). It is authenticated as API 1.x
// does: passwordHash is the upper-case hex SHA-512 of the password, and
// requestSignature the upper-case hex SHA-512 of requestId + the UTC time
// "yyyyMMddHHmmss" + the signing key + for manageInvoice the CRC-32 of each
// invoice's base64 text, in decimal, in index order. A technical annulment is
// an invoice operation ANNUL; the invoices are looked at when their outcome
// is due: base64, well-formed, an Invoice of /OSA/1.0/data, valid against the
// schema of the submission's version.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ClientState.h"
#include "Directory.h"
#include "Generation.h"
#include "Service.h"
#include "ServiceRecord.h"
#include "Time.h"

namespace kelvo::simulator {

class LegacyService : public Generation {
 public:
  // The schema sets of the two versions; both null: no validation.
  struct Schemas {
    std::shared_ptr<const SchemaSet> version10;
    std::shared_ptr<const SchemaSet> version11;
  };

  LegacyService(Directory directory, Schemas schemas, ServiceSettings settings, ServiceRecord& record);

  std::string_view PathPrefix() const override;
  std::optional<std::string> AnswerRoot(std::string_view operation) const override;
  std::string_view AnswerNamespace() const override;
  void ReadEnvelope(RequestEnvelope& envelope) const override;
  Answer Process(std::string_view operation, const RequestEnvelope& envelope) override;
  Answer GeneralError(int status, const RequestEnvelope& envelope, std::string_view errorCode,
                      std::string_view message) const override;
  Answer GeneralException(int status, std::string_view errorCode, std::string_view message) const override;
  std::string Document(const Answer& answer, bool declaration, std::string_view rootOverride) const override;

 private:
  enum class Operation { TokenExchange, ManageInvoice, QueryInvoiceStatus };
  struct Transaction : SubmittedTransaction {
    std::string requestVersion;  // of the submission, whose schema judges its invoices
  };

  // "1.0" or "1.1", the schema that judges the request.
  static std::string RequestVersionOf(const RequestEnvelope& envelope);
  const SchemaSet* SchemaOf(const std::string& requestVersion) const;
  std::optional<Answer> Authenticate(Operation operation, const RequestEnvelope& envelope, const TechnicalUser*& user);
  Answer Error(int status, const RequestEnvelope& envelope, std::string_view errorCode, std::string_view message,
               const std::vector<TechnicalMessage>& technical = {});
  Answer TokenExchange(const RequestEnvelope& envelope, const TechnicalUser& user);
  Answer ManageInvoice(const RequestEnvelope& envelope, const TechnicalUser& user);
  Answer QueryInvoiceStatus(const RequestEnvelope& envelope, const TechnicalUser& user);
  void Finish(Transaction& transaction) const;

  Directory directory_;
  Schemas schemas_;
  ServiceSettings settings_;
  ServiceRecord& record_;

  RequestIds requestIds_;
  ExchangeTokens tokens_;

  std::mutex mutex_;  // everything below
  std::map<std::string, Transaction> transactions_;
};

}  // namespace kelvo::simulator
