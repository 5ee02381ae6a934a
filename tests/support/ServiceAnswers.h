#pragma once
// Answer bodies of the service, as a scripted transport hands them to a
// communicator, in the namespaces of either generation: API 3.0 (envelope
// blocks in the common namespace) or API 2.0 (everything in its api
// namespace).
#include <optional>
#include <string>
#include <string_view>

namespace kelvo::test {

// The namespaces and the version of one generation's answers.
struct AnswerGeneration {
  std::string_view apiNs;
  std::string_view envelopeNs;  // header, result, GeneralExceptionResponse
  std::string_view version;     // requestVersion of the header
};
inline constexpr AnswerGeneration kApi3Answers{"http://schemas.nav.gov.hu/OSA/3.0/api",
                                               "http://schemas.nav.gov.hu/NTCA/1.0/common", "3.0"};
inline constexpr AnswerGeneration kApi2Answers{"http://schemas.nav.gov.hu/OSA/2.0/api",
                                               "http://schemas.nav.gov.hu/OSA/2.0/api", "2.0"};

std::string TokenExchangeAnswer(const std::optional<std::string>& encodedTokenBase64,
                                const AnswerGeneration& generation = kApi3Answers);
std::string TaxpayerAnswer(const AnswerGeneration& generation = kApi3Answers);
std::string GeneralErrorAnswer(std::string_view errorCode, const AnswerGeneration& generation = kApi3Answers);
std::string GeneralExceptionAnswer(std::string_view errorCode, const AnswerGeneration& generation = kApi3Answers);

}  // namespace kelvo::test
