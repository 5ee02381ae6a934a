#pragma once
// The log and the response archive of one communicator: where its entries go,
// whether they are echoed to standard output, and the clock of their
// timestamps. Every entry of the log and the archive is written by
// WriteEntry, whole or absent. The API 3.0 and 2.0 communicators echo their
// entries when showInConsole says so; the legacy API 1.x communicator echoes
// every entry.
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "api/xml/values/DateTime.h"
#include "communication/OperationFailure.h"

namespace kelvo::Communication::Common {

class LogAndArchive {
 public:
  using LocalClock = std::function<api::xml::DateTime()>;

  // loggerPath: the log file; xmlPath: the prefix of every archive file name;
  // echoEntries: whether the log entries of requests, answers and failures
  // are echoed to standard output.
  LogAndArchive(std::string loggerPath, std::string xmlPath, bool echoEntries);

  // Writes one entry: appends lines and CR LF to the file at path (created
  // owner-only when missing) under an exclusive lock, closes it, then, if
  // showInConsole, writes lines and a line end to standard output. The entry
  // is whole or absent. Throws LogWriteError naming the path and the cause
  // when the entry cannot be written (nothing is echoed then).
  void Logger(std::string_view lines, std::string_view path, bool showInConsole) const;

  // One entry of the log, given in pieces written as they stand (a large
  // request is neither copied nor shifted for its entry), echoed when
  // echoEntries. Throws LogWriteError as Logger does.
  void Log(std::span<const std::string_view> pieces) const;
  // An entry of the log: the log timestamp immediately followed by text.
  void LogWithTimeStamp(std::string_view text) const;

  // An entry about something the operation went on without (a trace file
  // that was skipped, an answer record that could not be written): the log
  // timestamp immediately followed by text. Never throws; returns whether
  // the entry was written.
  bool LogNotice(std::string_view text) const noexcept;

  // The operation-failure entry (the log timestamp immediately followed by
  // message), and message as the calling thread's last failure
  // (OperationFailure.h). Never throws: when the entry cannot be written, the
  // last failure says so too.
  // kind: what the failure was, for the host (KelvoLastErrorKind).
  void LogOperationFailure(std::string_view message, FailureKind kind = FailureKind::Other) const noexcept;
  // Reports a failure of the operation: entry (given in pieces) to the log,
  // message and kind as the thread's last failure. Never throws.
  void ReportFailure(std::span<const std::string_view> entry, std::string_view message,
                     FailureKind kind) const noexcept;

  // The current local time in the given form (kLogTimeStampFormat or
  // kArchiveTimeStampFormat of TimeStampText.h).
  std::string GetLogTimeStamp(std::string_view dateformat) const;

  // Writes the four records of an answer, in this order: the status entry
  // (timestamp + " Status code:" + statusDescription; the numeric code is
  // not written), the length entry (timestamp + " Response length: " +
  // contentLength, -1 when none was announced), the archive file holding
  // responseString (never echoed), and the response entry (timestamp +
  // responseString).
  // The answer has been received by then and must reach the caller, so a
  // record that cannot be written ends nothing: its failure is reported in
  // a notice entry of its own naming the file and the cause, and the next
  // record is written. When even that notice cannot be written, the log is
  // given up for the rest of this answer (a log locked past the wait costs
  // one wait per entry); the archive file is still written.
  void ProcessStatusCodeForLogger(int statusCode, std::string_view statusDescription,
                                  int64_t contentLength, std::string_view responseString) const;

  const std::string& LoggerPath() const { return loggerPath_; }
  const std::string& XmlPath() const { return xmlPath_; }
  bool EchoesEntries() const { return echoEntries_; }

  // Replaces the source of the local time of log timestamps and archive file
  // names (DateTime::Now by default).
  void SetLocalClock(LocalClock clock) { localClock_ = std::move(clock); }
  // Replaces how long an entry waits for a busy file (LogFile::kDefaultLockWait
  // by default).
  void SetLockWait(std::chrono::milliseconds wait) { lockWait_ = wait; }

 private:
  // Every entry of the log and the archive goes through here: the pieces are
  // appended as one entry, without being joined first, then echoed when
  // showInConsole.
  void WriteEntry(std::span<const std::string_view> pieces, std::string_view path,
                  bool showInConsole) const;

  std::string loggerPath_;
  std::string xmlPath_;
  bool echoEntries_;
  LocalClock localClock_;
  std::chrono::milliseconds lockWait_;
};

}  // namespace kelvo::Communication::Common
