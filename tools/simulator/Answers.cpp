/*
 * Builds the simulator's XML answers as strings. Leaf and OptionalLeaf make escaped elements, and
 * the header, result, software and technical message blocks are put together from them. OkEnvelope
 * and GeneralErrorAnswer join those blocks into inner XML, while GeneralExceptionAnswer uses
 * unprefixed leaves under a root marked commonRoot. Document wraps an Answer's inner XML in its
 * root element, which declares the namespaces behind the inner prefixes.
 */
#include "Answers.h"

#include "Xml.h"

namespace kelvo::simulator {

std::string Leaf(std::string_view name, std::string_view text) {
  std::string out;
  // The reserve covers two copies of the name, the text and the five bracket characters, so "a"
  // and "x" give "<a>x</a>" with 8 characters. Escaping can make the text longer, and then the
  // string simply grows.
  out.reserve(name.size() * 2 + text.size() + 5);
  out += '<';
  out += name;
  out += '>';
  out += Escape(text);
  out += "</";
  out += name;
  out += '>';
  return out;
}

std::string OptionalLeaf(std::string_view name, const std::optional<std::string>& text) {
  // An absent optional omits the element entirely, while an empty string still gives
  // "<name></name>".
  return text ? Leaf(name, *text) : std::string();
}

std::string HeaderXml(const Dialect& dialect, std::string_view requestId, Clock::time_point now) {
  return "<common:header>" + Leaf("common:requestId", requestId) + Leaf("common:timestamp", Timestamp(now)) +
         Leaf("common:requestVersion", dialect.version) + Leaf("common:headerVersion", "1.0") + "</common:header>";
}

std::string ResultXml(std::string_view funcCode, std::string_view errorCode, std::string_view message) {
  std::string out = "<common:result>" + Leaf("common:funcCode", funcCode);
  // Empty codes or messages leave their elements out, so ResultXml("OK") holds only funcCode.
  if (!errorCode.empty()) out += Leaf("common:errorCode", errorCode);
  if (!message.empty()) out += Leaf("common:message", message);
  return out + "</common:result>";
}

std::string SoftwareXml(const SoftwareBlock& software) {
  return "<software>" + Leaf("softwareId", software.softwareId) + Leaf("softwareName", software.softwareName) +
         Leaf("softwareOperation", software.softwareOperation) +
         Leaf("softwareMainVersion", software.softwareMainVersion) + Leaf("softwareDevName", software.softwareDevName) +
         Leaf("softwareDevContact", software.softwareDevContact) +
         OptionalLeaf("softwareDevCountryCode", software.softwareDevCountryCode) +
         OptionalLeaf("softwareDevTaxNumber", software.softwareDevTaxNumber) + "</software>";
}

std::string TechnicalMessageXml(const TechnicalMessage& message) {
  std::string out = "<technicalValidationMessages>" + Leaf("common:validationResultCode", message.resultCode);
  if (!message.errorCode.empty()) out += Leaf("common:validationErrorCode", message.errorCode);
  if (!message.message.empty()) out += Leaf("common:message", message.message);
  return out + "</technicalValidationMessages>";
}

std::string OkEnvelope(const Dialect& dialect, std::string_view requestId, const SoftwareBlock& software,
                       Clock::time_point now) {
  // The timestamp comes from the caller's now, while GeneralErrorAnswer reads Clock::now() itself.
  return HeaderXml(dialect, requestId, now) + ResultXml("OK") + SoftwareXml(software);
}

Answer GeneralErrorAnswer(const Dialect& dialect, int status, std::string_view requestId, const SoftwareBlock& software,
                          std::string_view errorCode, std::string_view message,
                          const std::vector<TechnicalMessage>& technical) {
  // Aggregate order is status, root, commonRoot, inner. False puts the root in the api namespace
  // with the common and base prefixes.
  Answer answer{status, "GeneralErrorResponse", false, {}};
  answer.inner = HeaderXml(dialect, requestId, Clock::now()) + ResultXml("ERROR", errorCode, message) + SoftwareXml(software);
  // Technical messages follow the software block in vector order, and an empty vector adds
  // nothing.
  for (const auto& entry : technical) answer.inner += TechnicalMessageXml(entry);
  return answer;
}

Answer GeneralExceptionAnswer(int status, std::string_view errorCode, std::string_view message) {
  Answer answer{status, "GeneralExceptionResponse", true, {}};
  // The leaves carry no prefix, so they take the envelope namespace that Document declares as the
  // default for a commonRoot root.
  answer.inner = Leaf("funcCode", "ERROR") + Leaf("errorCode", errorCode) + Leaf("message", message);
  return answer;
}

std::string Document(const Answer& answer, const Dialect& dialect, bool declaration, std::string_view rootOverride) {
  // An override changes only the root's name; the namespaces are still chosen by commonRoot.
  const std::string root(rootOverride.empty() ? std::string_view(answer.root) : rootOverride);
  std::string out;
  out.reserve(answer.inner.size() + 400);
  if (declaration) out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  out += '<' + root;
  // This branch declares no prefixes, so the inner XML of a commonRoot answer must not use common:
  // or base:.
  if (answer.commonRoot) {
    out += " xmlns=\"" + std::string(dialect.envelopeNs) + "\"";
  } else {
    out += " xmlns=\"" + std::string(dialect.apiNs) + "\" xmlns:common=\"" + std::string(dialect.envelopeNs) +
           "\" xmlns:base=\"" + std::string(dialect.taxpayerNs) + "\"";
  }
  out += '>';
  out += answer.inner;
  out += "</" + root + ">";
  return out;
}

}  // namespace kelvo::simulator
