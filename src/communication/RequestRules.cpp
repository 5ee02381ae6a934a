/*
 * Checks request values against the service's rules before anything is sent, and throws
 * RequestRuleError with a message that names the broken rule. The text checks all go through
 * CheckText, which tests the length range and then each character against a predicate; an absent
 * value always passes. The count, page and size checks compare against fixed bounds.
 */
#include "communication/RequestRules.h"

#include <algorithm>

namespace kelvo::Communication::Common::request_rules {

namespace {

// Plain ASCII ranges, so the result does not depend on the locale the way std::isalnum does; an
// accented letter fails.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetterOrDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Throws unless every character passes and the length is from least to most.
template <class Allowed>
void CheckText(std::string_view what, std::string_view rule, const std::optional<std::string>& value,
               std::size_t least, std::size_t most, Allowed allowed) {
  // A present but empty string is still checked, so "" fails any rule whose least length is 1 or
  // more.
  if (!value) return;
  // std::all_of is true on an empty range, so the length bounds alone decide the empty case.
  const bool fits = value->size() >= least && value->size() <= most && std::all_of(value->begin(), value->end(), allowed);
  if (!fits) {
    throw RequestRuleError("Checked before sending: " + std::string(what) + " \"" + *value + "\" breaks the rule " +
                           std::string(rule));
  }
}

}  // namespace

void CheckRequestId(const std::optional<std::string>& requestId) {
  CheckText("the request identifier (requestId)", "[+a-zA-Z0-9_]{1,30}", requestId, 1, 30,
            [](char c) { return IsLetterOrDigit(c) || c == '+' || c == '_'; });
}

void CheckLogin(const std::optional<std::string>& login) {
  CheckText("the login", "[a-zA-Z0-9]{6,15}", login, 6, 15, IsLetterOrDigit);
}

void CheckSoftwareId(const std::optional<std::string>& softwareId) {
  CheckText("the software identifier (softwareId)", "[0-9A-Z-]{18}", softwareId, 18, 18,
            [](char c) { return IsDigit(c) || (c >= 'A' && c <= 'Z') || c == '-'; });
}

void CheckTaxNumber(std::string_view what, const std::optional<std::string>& taxNumber) {
  // "1234567" fails on its length of 7, and "12345678-1-42" fails on its length of 13.
  CheckText(what, "[0-9]{8} (the eight-digit core of a tax number)", taxNumber, 8, 8, IsDigit);
}

void CheckPage(std::int32_t page) {
  // Zero and every negative page are refused.
  if (page < 1) {
    throw RequestRuleError("Checked before sending: the page " + std::to_string(page) +
                           " breaks the rule: pages count from 1");
  }
}

void CheckDocumentCount(std::size_t documents) {
  // Exactly 100 documents pass; 101 throw.
  if (documents > kMaxDocumentsPerSubmission) {
    throw RequestRuleError("Checked before sending: " + std::to_string(documents) +
                           " documents break the rule of at most " + std::to_string(kMaxDocumentsPerSubmission) +
                           " documents in one submission");
  }
}

void CheckRequestSize(std::size_t bytes) {
  // A body of exactly 10485760 bytes passes; one byte more throws.
  if (bytes > kMaxRequestBytes) {
    throw RequestRuleError("Checked before sending: the request of " + std::to_string(bytes) +
                           " bytes breaks the service's limit of " + std::to_string(kMaxRequestBytes) +
                           " bytes (10 MB) for a request; compressContent=true sends invoices compressed, or "
                           "submit fewer documents at once");
  }
}

}  // namespace kelvo::Communication::Common::request_rules
