/*
 * Builds the API 1.x answers as text: header and result fragments are joined into an Answer's
 * inner XML. Document then wraps that inner text in a root element that declares the API namespace
 * as default, so no inner element needs a prefix.
 */
#include "LegacyAnswers.h"

namespace kelvo::simulator::legacy {
namespace {

// The timestamp is the caller's now, so the header and any validity times built from the same
// value agree.
std::string HeaderXml(std::string_view requestId, std::string_view requestVersion, Clock::time_point now) {
  return "<header>" + Leaf("requestId", requestId) + Leaf("timestamp", Timestamp(now)) +
         Leaf("requestVersion", requestVersion) + "</header>";
}

// An empty error code or message leaves that element out, so an OK result is just its funcCode.
std::string ResultXml(std::string_view funcCode, std::string_view errorCode = {}, std::string_view message = {}) {
  std::string out = "<result>" + Leaf("funcCode", funcCode);
  if (!errorCode.empty()) out += Leaf("errorCode", errorCode);
  if (!message.empty()) out += Leaf("message", message);
  return out + "</result>";
}

}  // namespace

std::string OkEnvelope(std::string_view requestId, std::string_view requestVersion, const SoftwareBlock& software,
                       Clock::time_point now) {
  return HeaderXml(requestId, requestVersion, now) + ResultXml("OK") + SoftwareXml(software);
}

std::string TechnicalMessageXml(const TechnicalMessage& message) {
  std::string out = "<technicalValidationMessages>" + Leaf("validationResultCode", message.resultCode);
  if (!message.errorCode.empty()) out += Leaf("validationErrorCode", message.errorCode);
  if (!message.message.empty()) out += Leaf("message", message.message);
  return out + "</technicalValidationMessages>";
}

Answer GeneralErrorAnswer(int status, std::string_view requestId, std::string_view requestVersion,
                          const SoftwareBlock& software, std::string_view errorCode, std::string_view message,
                          const std::vector<TechnicalMessage>& technical) {
  // The header timestamp is taken when the error is built; technical messages follow the software
  // block in the order given.
  Answer answer{status, "GeneralErrorResponse", false, {}};
  answer.inner = HeaderXml(requestId, requestVersion, Clock::now()) + ResultXml("ERROR", errorCode, message) +
                 SoftwareXml(software);
  for (const auto& entry : technical) answer.inner += legacy::TechnicalMessageXml(entry);
  return answer;
}

Answer GeneralExceptionAnswer(int status, std::string_view errorCode, std::string_view message) {
  // Unlike a general error, this answer has no header or software block, only the three result
  // leaves.
  return Answer{status, "GeneralExceptionResponse", false,
                Leaf("funcCode", "ERROR") + Leaf("errorCode", errorCode) + Leaf("message", message)};
}

std::string Document(const Answer& answer, bool declaration, std::string_view rootOverride) {
  // An empty override keeps the answer's own root; the namespace attribute goes on whichever root
  // is used.
  const std::string root(rootOverride.empty() ? std::string_view(answer.root) : rootOverride);
  std::string out;
  out.reserve(answer.inner.size() + 200);
  if (declaration) out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  out += "<" + root + " xmlns=\"" + std::string(kLegacyApiNs) + "\">";
  out += answer.inner;
  out += "</" + root + ">";
  return out;
}

}  // namespace kelvo::simulator::legacy
