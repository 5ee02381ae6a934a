#pragma once
// What the service remembers of its clients between requests, whatever the
// generation: the request identifiers each user has used (a request
// identifier is accepted once), the exchange tokens it issued (each valid
// for one submission before it expires), and the submissions until their
// outcome is asked for. The first two are safe for concurrent use.
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Answers.h"
#include "Time.h"

namespace kelvo::simulator {

class RequestIds {
 public:
  // True the first time a user names this identifier, false afterwards.
  bool FirstUse(const std::string& login, const std::string& requestId);

 private:
  std::mutex mutex_;
  std::map<std::string, std::set<std::string>> seen_;  // login -> identifiers
};

class ExchangeTokens {
 public:
  // A fresh token shaped like the service's (a UUID followed by twelve
  // characters), valid for `login` until `validTo`.
  std::string Issue(const std::string& login, Clock::time_point validTo);
  // Spends a token for a submission of `login`: empty when it was valid,
  // else why it is not (missing, unknown or another user's, used, expired).
  std::string Spend(const std::string& token, const std::string& login, Clock::time_point now);

 private:
  struct Token {
    std::string login;
    Clock::time_point validTo;
    bool used = false;
  };
  std::mutex mutex_;
  std::map<std::string, Token> tokens_;
};

// One document of a submission and its outcome.
struct SubmittedItem {
  int index = 0;
  std::string operation;
  std::string base64;
  // electronicInvoiceHash of an API 3.0 invoice, with its cryptoType.
  std::optional<std::string> electronicInvoiceHash;
  std::optional<std::string> electronicInvoiceHashType;
  std::string status = "RECEIVED";
  std::vector<TechnicalMessage> technical;
  std::vector<BusinessMessage> business;
};

// A submission as the service keeps it; each generation adds what it needs.
struct SubmittedTransaction {
  std::string login;
  std::string taxNumber;
  bool compressed = false;
  std::vector<SubmittedItem> items;  // in index order
  Clock::time_point received;
  int statusQueries = 0;
  bool finished = false;
};

// The text of a request element: white space around it removed, empty when
// the element is absent.
std::string Trimmed(std::optional<std::string> text);
// A boolean text that says true ("true" or "1").
bool IsTrue(const std::optional<std::string>& text);
// A whole number, or `fallback` for an absent or unreadable text.
int IntOr(const std::optional<std::string>& text, int fallback);

}  // namespace kelvo::simulator
