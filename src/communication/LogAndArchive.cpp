/*
 * Writes the log and archive entries of one communicator, all of them through WriteEntry, which
 * appends under the file lock and then echoes. Timestamps come from a replaceable clock. LogNotice
 * and the failure reporters catch every exception, so reporting never throws, and the thread's
 * last failure is recorded before any log write is tried. ProcessStatusCodeForLogger writes the
 * four records of an answer and lets each one fail on its own.
 */
#include "communication/LogAndArchive.h"

#include <exception>

#include "communication/LogFile.h"
#include "communication/OperationFailure.h"
#include "communication/ResponseArchive.h"
#include "communication/TimeStampText.h"

namespace kelvo::Communication::Common {

LogAndArchive::LogAndArchive(std::string loggerPath, std::string xmlPath, bool echoEntries)
    : loggerPath_(std::move(loggerPath)),
      xmlPath_(std::move(xmlPath)),
      echoEntries_(echoEntries),
      localClock_(&api::xml::DateTime::Now),
      lockWait_(LogFile::kDefaultLockWait) {}

void LogAndArchive::WriteEntry(std::span<const std::string_view> pieces, std::string_view path,
                               bool showInConsole) const {
  LogFile::AppendEntry(path, pieces, lockWait_);
  // The echo runs only after the append has returned, so an entry that failed is never shown.
  if (showInConsole) {
    EchoToConsole(pieces);
  }
}

void LogAndArchive::Logger(std::string_view lines, std::string_view path, bool showInConsole) const {
  // A span of one piece, so that single texts share WriteEntry with the entries made of several
  // pieces.
  const std::string_view pieces[] = {lines};
  WriteEntry(pieces, path, showInConsole);
}

void LogAndArchive::Log(std::span<const std::string_view> pieces) const {
  WriteEntry(pieces, loggerPath_, echoEntries_);
}

void LogAndArchive::LogWithTimeStamp(std::string_view text) const {
  const std::string timestamp = GetLogTimeStamp(kLogTimeStampFormat);
  // No separator is added. The status and length texts therefore start with their own space,
  // giving the timestamp, then " Status code:…".
  const std::string_view pieces[] = {timestamp, text};
  Log(pieces);
}

bool LogAndArchive::LogNotice(std::string_view text) const noexcept {
  try {
    LogWithTimeStamp(text);
    return true;
  } catch (...) {
    return false;
  }
}

void LogAndArchive::ReportFailure(std::span<const std::string_view> entry, std::string_view message,
                                  FailureKind kind) const noexcept {
  // This is recorded first, so the last failure is set even when the log write below throws.
  RememberLastFailure(message, kind);
  try {
    Log(entry);
  } catch (const std::exception& logFailure) {
    // Building the longer message can throw as well; in that case the plain message recorded above
    // stays.
    try {
      RememberLastFailure(std::string(message) +
                              "; this failure could not be written to the log: " + logFailure.what(),
                          kind);
    } catch (...) {  // the message alone stays
    }
  } catch (...) {
  }
}

void LogAndArchive::LogOperationFailure(std::string_view message, FailureKind kind) const noexcept {
  try {
    const std::string timestamp = GetLogTimeStamp(kLogTimeStampFormat);
    const std::string_view entry[] = {timestamp, message};
    ReportFailure(entry, message, kind);
  } catch (...) {  // no memory for the timestamp: the failure is still the thread's last
    RememberLastFailure(message, kind);
  }
}

std::string LogAndArchive::GetLogTimeStamp(std::string_view dateformat) const {
  // The clock is read on each call, so two entries written in a row may carry different times.
  return FormatTimeStamp(localClock_(), dateformat);
}

void LogAndArchive::ProcessStatusCodeForLogger(int /*statusCode*/, std::string_view statusDescription,
                                               int64_t contentLength,
                                               std::string_view responseString) const {
  // This becomes false once a notice about a failed record also fails. Later log records are then
  // skipped, while the archive record, whose toLog is false, is still attempted.
  bool logWritable = true;
  // Writes one record; a record that fails is reported by a notice, and a
  // notice that fails too gives the log up for this answer.
  const auto keep = [&](std::string_view record, bool toLog, const auto& write) {
    // The archive record passes toLog false, so it is written even after the log has been given
    // up.
    if (toLog && !logWritable) {
      return;
    }
    try {
      write();
    } catch (const LogWriteError& failure) {
      // The && short-circuits: once the log is given up, a failed archive file gets no notice
      // attempt, and logWritable stays false.
      logWritable = logWritable && LogNotice("The answer is kept, but its " + std::string(record) +
                                             " could not be written: " + failure.what());
    }
  };
  keep("status entry", true,
       [&] { LogWithTimeStamp(" Status code:" + std::string(statusDescription)); });
  keep("length entry", true,
       [&] { LogWithTimeStamp(" Response length: " + std::to_string(contentLength)); });
  // The archive file name comes from xmlPath_ and a fresh reading of the clock, not from the
  // timestamps of the log entries.
  keep("archive file", false,
       [&] { Logger(responseString, ResponseArchiveFileName(xmlPath_, localClock_()), false); });
  keep("response entry", true, [&] { LogWithTimeStamp(responseString); });
}

}  // namespace kelvo::Communication::Common
