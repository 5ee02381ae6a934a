#include "communication/LogAndArchive.h"

#include "communication/LogFile.h"
#include "communication/ResponseArchive.h"
#include "communication/TimeStampText.h"

namespace kelvo::Communication::Common {

LogAndArchive::LogAndArchive(std::string loggerPath, std::string xmlPath, bool echoEntries)
    : loggerPath_(std::move(loggerPath)),
      xmlPath_(std::move(xmlPath)),
      echoEntries_(echoEntries),
      localClock_(&api::xml::DateTime::Now),
      lockWait_(LogFile::kDefaultLockWait) {}

void LogAndArchive::Logger(std::string_view lines, std::string_view path, bool showInConsole) const {
  LogFile::AppendEntry(path, lines, lockWait_);
  if (showInConsole) {
    EchoToConsole(lines);
  }
}

void LogAndArchive::Log(std::string_view lines) const { Logger(lines, loggerPath_, echoEntries_); }

void LogAndArchive::Log(std::span<const std::string_view> pieces) const {
  LogFile::AppendEntry(loggerPath_, pieces, lockWait_);
  if (echoEntries_) {
    EchoToConsole(pieces);
  }
}

std::string LogAndArchive::GetLogTimeStamp(std::string_view dateformat) const {
  return FormatTimeStamp(localClock_(), dateformat);
}

void LogAndArchive::ProcessStatusCodeForLogger(int /*statusCode*/, std::string_view statusDescription,
                                               int64_t contentLength,
                                               std::string_view responseString) const {
  Log(GetLogTimeStamp(kLogTimeStampFormat) + " Status code:" + std::string(statusDescription));
  Log(GetLogTimeStamp(kLogTimeStampFormat) + " Response length: " + std::to_string(contentLength));
  Logger(responseString, ResponseArchiveFileName(xmlPath_, localClock_()), false);
  const std::string timestamp = GetLogTimeStamp(kLogTimeStampFormat);
  const std::string_view responseEntry[] = {timestamp, responseString};
  Log(responseEntry);
}

void LogAndArchive::LogOperationFailure(std::string_view message) const noexcept {
  try {
    Log(GetLogTimeStamp(kLogTimeStampFormat) + std::string(message));
  } catch (...) {
  }
}

}  // namespace kelvo::Communication::Common
