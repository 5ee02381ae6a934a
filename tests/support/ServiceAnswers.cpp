/*
 * Builds service answer bodies as strings. ApiRoot wraps inner content in a named root element
 * whose default namespace is apiNs and whose "common" prefix is bound to envelopeNs.
 * ResponseEnvelope supplies the header and an OK result. For kApi2Answers both URIs are equal, so
 * the common: elements fall into the api namespace. GeneralExceptionAnswer bypasses ApiRoot
 * entirely.
 */
#include "support/ServiceAnswers.h"

namespace kelvo::test {
namespace {

// The prefix "common:" stands for the generation's envelope namespace.
std::string ResponseEnvelope(const AnswerGeneration& generation, std::string_view funcCode) {
  // The requestId and timestamp are fixed, and headerVersion is always 1.0. Only requestVersion
  // follows the generation, for example "3.0".
  return "<common:header><common:requestId>RID1</common:requestId>"
         "<common:timestamp>2024-03-15T10:00:00.000Z</common:timestamp>"
         "<common:requestVersion>" + std::string(generation.version) +
         "</common:requestVersion><common:headerVersion>1.0</common:headerVersion>"
         "</common:header><common:result><common:funcCode>" +
         std::string(funcCode) + "</common:funcCode></common:result>";
}

std::string ApiRoot(const AnswerGeneration& generation, std::string_view name, const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + std::string(name) + " xmlns=\"" +
         std::string(generation.apiNs) + "\" xmlns:common=\"" + std::string(generation.envelopeNs) + "\">" + inner +
         "</" + std::string(name) + ">";
}

}  // namespace

std::string TokenExchangeAnswer(const std::optional<std::string>& encodedTokenBase64,
                                const AnswerGeneration& generation) {
  std::string inner = ResponseEnvelope(generation, "OK");
  // With nullopt the token element is left out, which scripts an answer that lacks it. The
  // validity window runs five minutes from the header timestamp.
  if (encodedTokenBase64) inner += "<encodedExchangeToken>" + *encodedTokenBase64 + "</encodedExchangeToken>";
  inner += "<tokenValidityFrom>2024-03-15T10:00:00.000Z</tokenValidityFrom>"
           "<tokenValidityTo>2024-03-15T10:05:00.000Z</tokenValidityTo>";
  return ApiRoot(generation, "TokenExchangeResponse", inner);
}

std::string TaxpayerAnswer(const AnswerGeneration& generation) {
  return ApiRoot(generation, "QueryTaxpayerResponse",
                 ResponseEnvelope(generation, "OK") +
                     "<infoDate>2024-03-15T00:00:00.000Z</infoDate>"
                     "<taxpayerValidity>true</taxpayerValidity>");
}

// Has a result with funcCode ERROR and the given code, but no header.
std::string GeneralErrorAnswer(std::string_view errorCode, const AnswerGeneration& generation) {
  return ApiRoot(generation, "GeneralErrorResponse",
                 "<common:result><common:funcCode>ERROR</common:funcCode><common:errorCode>" +
                     std::string(errorCode) + "</common:errorCode><common:message>It failed</common:message>"
                     "</common:result>");
}

// Has no XML declaration and no prefixes, and its root and children sit directly in envelopeNs.
std::string GeneralExceptionAnswer(std::string_view errorCode, const AnswerGeneration& generation) {
  return "<GeneralExceptionResponse xmlns=\"" + std::string(generation.envelopeNs) +
         "\"><funcCode>ERROR</funcCode><errorCode>" + std::string(errorCode) +
         "</errorCode><message>It broke</message></GeneralExceptionResponse>";
}

}  // namespace kelvo::test
