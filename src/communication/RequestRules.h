#pragma once
// The service's rules a request can be checked against before it is sent,
// when the host switches checkBeforeSending on: what the service would
// refuse anyway, told at once by the rule's name, with nothing sent. By
// default no request is checked and the service judges everything.
//
// The rules: at most 100 documents in one submission, each reading as an
// invoice (or annulment) document of the generation; a request body of at
// most 10 MB (10485760 bytes); the simple types of the message schema for
// the request identifier ([+a-zA-Z0-9_]{1,30}), the login
// ([a-zA-Z0-9]{6,15}), the software identifier ([0-9A-Z-]{18}), tax numbers
// (eight digits) and page numbers (from 1).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kelvo::Communication::Common {

inline constexpr std::string_view kCheckBeforeSending = "checkBeforeSending";
inline constexpr std::size_t kMaxDocumentsPerSubmission = 100;
inline constexpr std::size_t kMaxRequestBytes = std::size_t{10} * 1024 * 1024;

// A request that breaks one of the rules; the message names the rule, the
// value's place and why.
class RequestRuleError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

namespace request_rules {

// Each throws RequestRuleError when its value breaks the rule; an absent
// value is left to the service (it may stand for "none").
void CheckRequestId(const std::optional<std::string>& requestId);
void CheckLogin(const std::optional<std::string>& login);
void CheckSoftwareId(const std::optional<std::string>& softwareId);
void CheckTaxNumber(std::string_view what, const std::optional<std::string>& taxNumber);
void CheckPage(std::int32_t page);
void CheckDocumentCount(std::size_t documents);
void CheckRequestSize(std::size_t bytes);

}  // namespace request_rules

}  // namespace kelvo::Communication::Common
