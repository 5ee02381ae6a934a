/*
 * Implements the shared communicator. The constructor reads the configuration and derives the
 * paths, cipher mode and console switch from it before it builds the log. The log, archive and
 * notice methods all forward to that one LogAndArchive member. Digests forward to the free
 * functions of Digests.h. Both signature forms build a SignatureBase, log it, then hash its text
 * with SHA3-512.
 */
#include "communication/BaseCommunicator.h"

#include "api/xml/values/PlainText.h"
#include "communication/CommunicatorSettings.h"
#include "communication/Digests.h"
#include "communication/SignatureBase.h"

namespace kelvo::Communication::Common {

namespace {

// All three are checked at once at construction, so a configuration missing several of them names
// every one in a single error.
constexpr std::string_view kRequiredKeys[] = {"loggerPath", "xmlPath", "cipherMode"};

// showInConsole is optional and reads as false when absent; a present value must parse as a
// boolean, or construction throws.
bool ReadShowInConsole(const SettingsCollection& settings) { return ReadSwitch(settings, "showInConsole"); }

}  // namespace

bool ParseBooleanSetting(std::string_view key, std::string_view value) {
  using api::xml::EqualsIgnoringCase;
  // Trimming first lets " TRUE " pass, while the error message still quotes the untrimmed value as
  // written.
  const std::string_view word = api::xml::TrimWhiteSpace(value);
  if (EqualsIgnoringCase(word, "true")) {
    return true;
  }
  if (EqualsIgnoringCase(word, "false")) {
    return false;
  }
  throw ConfigurationError("the setting " + api::xml::Quoted(key) + " has the value " +
                           api::xml::Quoted(value) + ", which is not a boolean (true or false)");
}

bool ReadSwitch(const SettingsCollection& settings, std::string_view key) {
  const std::optional<std::string> value = settings.Find(key);
  // Short-circuits, so an absent key never reaches the parser; only a present but malformed value
  // throws.
  return value && ParseBooleanSetting(key, *value);
}

// Delegates with the configuration file of the current working folder, resolved at the moment the
// object is built.
BaseCommunicator::BaseCommunicator() : BaseCommunicator(ConfigurationFilePath()) {}

// Members are initialized in declaration order, so settings_ is filled and checked for the
// required keys before the paths are read from it, and log_ is built last from those values.
BaseCommunicator::BaseCommunicator(const std::string& configurationPath)
    : settings_(ReadCommunicatorSettings(configurationPath, kRequiredKeys)),
      loggerpath_(settings_.Get("loggerPath")),
      xmlpath_(settings_.Get("xmlPath")),
      cipherMode_(settings_.Get("cipherMode")),
      showInConsole_(ReadShowInConsole(settings_)),
      log_(loggerpath_, xmlpath_, showInConsole_) {}

void BaseCommunicator::Logger(std::string_view lines, std::string_view path,
                              bool showInConsole) const {
  log_.Logger(lines, path, showInConsole);
}

void BaseCommunicator::LogOperationFailure(std::string_view message, FailureKind kind) const noexcept {
  log_.LogOperationFailure(message, kind);
}

bool BaseCommunicator::LogNotice(std::string_view text) const noexcept { return log_.LogNotice(text); }

std::string BaseCommunicator::GetLogTimeStamp(std::string_view dateformat) const {
  return log_.GetLogTimeStamp(dateformat);
}

void BaseCommunicator::ProcessStatusCodeForLogger(int statusCode,
                                                  std::string_view statusDescription,
                                                  int64_t contentLength,
                                                  std::string_view responseString) const {
  log_.ProcessStatusCodeForLogger(statusCode, statusDescription, contentLength, responseString);
}

std::string BaseCommunicator::GenerateSHA512Hash(std::optional<std::string_view> s) const {
  return Sha512HexDigest(s);
}

std::string BaseCommunicator::GenerateSHA3_512Hash(std::optional<std::string_view> s) const {
  return Sha3_512HexDigest(s);
}

std::string BaseCommunicator::SignAndLog(const SignatureBase& base) const {
  // The entry goes out before the digest, so the base stands in the log even
  // when the operation fails afterwards; it shows the key masked.
  Logger(base.logText, loggerpath_, true);
  // Hashes base.text rather than the masked logText that was just logged.
  return GenerateSHA3_512Hash(base.text);
}

std::string BaseCommunicator::GenerateRequestSignature(
    const std::optional<std::string>& requestId, api::xml::DateTime timestamp,
    const std::optional<std::string>& xmlSignkey) const {
  return SignAndLog(BuildSignatureBase(requestId, timestamp, xmlSignkey));
}

std::string BaseCommunicator::GenerateRequestSignature(
    const std::optional<std::string>& requestId, api::xml::DateTime timestamp,
    const std::optional<std::string>& xmlSignkey,
    const std::optional<std::vector<std::optional<std::string>>>& invoiceElements) const {
  // An absent list is refused rather than treated as an empty one.
  if (!invoiceElements.has_value()) {
    throw MissingArgumentError("GenerateRequestSignature: the list invoiceElements is missing");
  }
  return SignAndLog(BuildSignatureBase(requestId, timestamp, xmlSignkey, *invoiceElements));
}

}  // namespace kelvo::Communication::Common
