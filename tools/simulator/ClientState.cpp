/*
 * Keeps per-client state behind mutexes: RequestIds records every identifier each login has used,
 * and ExchangeTokens maps each issued token to its login, expiry and a used flag that Spend sets
 * once. The free helpers turn optional element texts into trimmed strings, booleans and integers
 * with a fallback.
 */
#include "ClientState.h"

#include <algorithm>
#include <optional>

#include "Digests.h"

namespace kelvo::simulator {

bool RequestIds::FirstUse(const std::string& login, const std::string& requestId) {
  std::lock_guard lock(mutex_);
  // seen_[login] creates an empty set for a new login; insert's second member is false when that
  // login already used the identifier, so a repeat is reported across all later requests.
  return seen_[login].insert(requestId).second;
}

std::string ExchangeTokens::Issue(const std::string& login, Clock::time_point validTo) {
  std::string hex = RandomText(32);
  std::transform(hex.begin(), hex.end(), hex.begin(), [](char c) {
    // Characters at or above 'A' are mapped through the fixed table to lower-case hexadecimal
    // characters, while digits pass through, so the 32 random characters become the hexadecimal
    // part of the token.
    return static_cast<char>(c >= 'A' ? "abcdef0123456789abcdef"[(c - 'A') % 22] : c);
  });
  // The hex text is cut 8-4-4-4-12 with hyphens, then twelve more random characters follow, giving
  // 48 characters in all.
  std::string token = hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
                      hex.substr(16, 4) + "-" + hex.substr(20, 12) + RandomText(12);
  std::lock_guard lock(mutex_);
  // A token equal to an existing key would replace that entry.
  tokens_[token] = Token{login, validTo, false};
  return token;
}

std::string ExchangeTokens::Spend(const std::string& token, const std::string& login, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const auto found = tokens_.find(token);
  // The checks run in this order, so an unknown token reports unknown even when expired, and a
  // used token reports used rather than expired.
  if (token.empty()) return "The request carries no exchange token";
  if (found == tokens_.end() || found->second.login != login) return "The exchange token is unknown";
  if (found->second.used) return "The exchange token was already used";
  if (now > found->second.validTo) return "The exchange token has expired";
  // The token is marked used only after every check passes, so a rejected attempt leaves it
  // spendable.
  found->second.used = true;
  return {};
}

std::string Trimmed(std::optional<std::string> text) {
  if (!text) return {};
  const auto first = text->find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text->find_last_not_of(" \t\r\n");
  // Example: "  ab " gives first 2 and last 3, so substr(2, 2) yields "ab".
  return text->substr(first, last - first + 1);
}

bool IsTrue(const std::optional<std::string>& text) { return text && (*text == "true" || *text == "1"); }

int IntOr(const std::optional<std::string>& text, int fallback) {
  if (!text || text->empty()) return fallback;
  try {
    // stoi reads a leading number and ignores what follows, so "12abc" gives 12; text with no
    // leading number, or one out of int range, throws and yields the fallback.
    return std::stoi(*text);
  } catch (const std::exception&) {
    return fallback;
  }
}

}  // namespace kelvo::simulator
