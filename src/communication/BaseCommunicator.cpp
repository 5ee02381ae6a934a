#include "communication/BaseCommunicator.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>

#include "api/xml/values/PlainText.h"
#include "communication/HexDigestText.h"
#include "communication/LogFile.h"
#include "communication/OperationFailure.h"
#include "communication/ResponseArchive.h"
#include "communication/ServicePointManagerSetter.h"
#include "communication/SignatureBase.h"
#include "communication/TimeStampText.h"
#include "crypto/Sha3B.h"
#include "platform/Sha512.h"

namespace kelvo::Communication::Common {

namespace {

// Pieces fed to the SHA-3 sponge, read through one reused buffer.
constexpr std::size_t kDigestPieceBytes = 4092;

// The configuration file, resolved against the current working folder.
std::string ConfigurationFilePath() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  if (error) {
    return std::string(kConfigurationFileName);
  }
  return (folder / kConfigurationFileName).string();
}

}  // namespace

bool ParseBooleanSetting(std::string_view key, std::string_view value) {
  using api::xml::EqualsIgnoringCase;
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

BaseCommunicator::BaseCommunicator() : BaseCommunicator(ConfigurationFilePath()) {}

BaseCommunicator::BaseCommunicator(const std::string& configurationPath)
    : localClock_(&api::xml::DateTime::Now), logLockWait_(LogFile::kDefaultLockWait) {
  ServicePointManagerSetter::Initiate();
  settings_ = ReadConfigurationFile(configurationPath);
  constexpr std::string_view kRequiredKeys[] = {"loggerPath", "xmlPath", "cipherMode"};
  settings_.RequireAll(kRequiredKeys);
  loggerpath_ = settings_.Get("loggerPath");
  xmlpath_ = settings_.Get("xmlPath");
  cipherMode_ = settings_.Get("cipherMode");
  if (const std::optional<std::string> show = settings_.Find("showInConsole")) {
    showInConsole_ = ParseBooleanSetting("showInConsole", *show);
  }
}

void BaseCommunicator::Logger(std::string_view lines, std::string_view path,
                              bool showInConsole) const {
  const std::string_view pieces[] = {lines};
  WriteEntry(pieces, path, showInConsole);
}

void BaseCommunicator::WriteEntry(std::span<const std::string_view> pieces, std::string_view path,
                                  bool showInConsole) const {
  LogFile::AppendEntry(path, pieces, logLockWait_);
  if (showInConsole) {
    EchoToConsole(pieces);
  }
}

void BaseCommunicator::LogWithTimeStamp(std::string_view text) const {
  const std::string timestamp = GetLogTimeStamp(kLogTimeStampFormat);
  const std::string_view pieces[] = {timestamp, text};
  WriteEntry(pieces, loggerpath_, showInConsole_);
}

bool BaseCommunicator::LogNotice(std::string_view text) const noexcept {
  try {
    LogWithTimeStamp(text);
    return true;
  } catch (...) {
    return false;
  }
}

void BaseCommunicator::ReportFailure(std::span<const std::string_view> entry,
                                     std::string_view message) const noexcept {
  RememberLastFailure(message);
  try {
    WriteEntry(entry, loggerpath_, showInConsole_);
  } catch (const std::exception& logFailure) {
    try {
      RememberLastFailure(std::string(message) +
                          "; this failure could not be written to the log: " + logFailure.what());
    } catch (...) {  // the message alone stays
    }
  } catch (...) {
  }
}

void BaseCommunicator::LogOperationFailure(std::string_view message) const noexcept {
  try {
    const std::string timestamp = GetLogTimeStamp(kLogTimeStampFormat);
    const std::string_view entry[] = {timestamp, message};
    ReportFailure(entry, message);
  } catch (...) {  // no memory for the timestamp: the failure is still the thread's last
    RememberLastFailure(message);
  }
}

std::string BaseCommunicator::GetLogTimeStamp(std::string_view dateformat) const {
  return FormatTimeStamp(localClock_(), dateformat);
}

void BaseCommunicator::ProcessStatusCodeForLogger(int /*statusCode*/,
                                                  std::string_view statusDescription,
                                                  int64_t contentLength,
                                                  std::string_view responseString) const {
  bool logWritable = true;
  // Writes one record; a record that fails is reported by a notice, and a
  // notice that fails too gives the log up for this answer.
  const auto keep = [&](std::string_view record, bool toLog, const auto& write) {
    if (toLog && !logWritable) {
      return;
    }
    try {
      write();
    } catch (const LogWriteError& failure) {
      logWritable = logWritable && LogNotice("The answer is kept, but its " + std::string(record) +
                                             " could not be written: " + failure.what());
    }
  };
  keep("status entry", true,
       [&] { LogWithTimeStamp(" Status code:" + std::string(statusDescription)); });
  keep("length entry", true,
       [&] { LogWithTimeStamp(" Response length: " + std::to_string(contentLength)); });
  keep("archive file", false,
       [&] { Logger(responseString, ResponseArchiveFileName(xmlpath_, localClock_()), false); });
  keep("response entry", true, [&] { LogWithTimeStamp(responseString); });
}

std::string BaseCommunicator::GenerateSHA512Hash(std::optional<std::string_view> s) const {
  const platform::Sha512Digest digest = platform::Sha512(s.value_or(std::string_view()));
  return HexDigestText(digest);
}

std::string BaseCommunicator::GenerateSHA3_512Hash(std::optional<std::string_view> s) const {
  crypto::Sha3B sponge(512);
  std::vector<uint8_t> output(static_cast<std::size_t>(sponge.GetDigestLength()));
  std::array<uint8_t, kDigestPieceBytes> piece{};
  std::string_view rest = s.value_or(std::string_view());
  while (!rest.empty()) {
    const std::size_t count = std::min(rest.size(), piece.size());
    std::memcpy(piece.data(), rest.data(), count);
    sponge.BlockUpdate(piece.data(), 0, static_cast<int32_t>(count));
    rest.remove_prefix(count);
  }
  sponge.Finish(output.data(), 0);
  return HexDigestText(output);
}

std::string BaseCommunicator::SignAndLog(const SignatureBase& base) const {
  // The entry goes out before the digest, so the base stands in the log even
  // when the operation fails afterwards; it shows the key masked.
  Logger(base.logText, loggerpath_, true);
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
  if (!invoiceElements.has_value()) {
    throw MissingArgumentError("GenerateRequestSignature: the list invoiceElements is missing");
  }
  return SignAndLog(BuildSignatureBase(requestId, timestamp, xmlSignkey, *invoiceElements));
}

}  // namespace kelvo::Communication::Common
