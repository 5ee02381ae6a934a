#pragma once
// The answers of the API 1.x generation, written as text: every element,
// root included, in /OSA/1.0/api, which is the default namespace of the
// document. The header echoes the request's version ("1.0" or "1.1").
#include <string>
#include <string_view>
#include <vector>

#include "Answers.h"
#include "Time.h"

namespace kelvo::simulator {

inline constexpr std::string_view kLegacyApiNs = "http://schemas.nav.gov.hu/OSA/1.0/api";
inline constexpr std::string_view kLegacyDataNs = "http://schemas.nav.gov.hu/OSA/1.0/data";

}  // namespace kelvo::simulator

namespace kelvo::simulator::legacy {

// header, result OK and software: the beginning of every operation answer.
std::string OkEnvelope(std::string_view requestId, std::string_view requestVersion, const SoftwareBlock& software,
                       Clock::time_point now);
std::string TechnicalMessageXml(const TechnicalMessage& message);

Answer GeneralErrorAnswer(int status, std::string_view requestId, std::string_view requestVersion,
                          const SoftwareBlock& software, std::string_view errorCode, std::string_view message,
                          const std::vector<TechnicalMessage>& technical = {});
Answer GeneralExceptionAnswer(int status, std::string_view errorCode, std::string_view message);

std::string Document(const Answer& answer, bool declaration, std::string_view rootOverride = {});

}  // namespace kelvo::simulator::legacy
