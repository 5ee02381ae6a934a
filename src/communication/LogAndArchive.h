#pragma once
// The log and the response archive of one communicator: where its entries go,
// whether they are echoed to standard output, and the clock of their
// timestamps. Every entry goes through Logger, one call per entry. The API
// 3.0 and 2.0 communicators echo their entries when showInConsole says so;
// the legacy API 1.x communicator echoes every entry.
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "api/xml/values/DateTime.h"

namespace kelvo::Communication::Common {

class LogAndArchive {
 public:
  using LocalClock = std::function<api::xml::DateTime()>;

  // loggerPath: the log file; xmlPath: the prefix of every archive file name;
  // echoEntries: whether the log entries of requests, answers and failures
  // are echoed to standard output.
  LogAndArchive(std::string loggerPath, std::string xmlPath, bool echoEntries);

  // Writes one entry: appends lines and CR LF to the file at path (created
  // when missing) under an exclusive lock, closes it, then, if showInConsole,
  // writes lines and a line end to standard output. Throws LogWriteError
  // naming the path when the entry cannot be written (nothing is echoed then).
  void Logger(std::string_view lines, std::string_view path, bool showInConsole) const;

  // One entry of the log, echoed when echoEntries.
  void Log(std::string_view lines) const;
  // The same for an entry given in pieces, written as they stand (a large
  // request is neither copied nor shifted for its entry).
  void Log(std::span<const std::string_view> pieces) const;

  // The current local time in the given form (kLogTimeStampFormat or
  // kArchiveTimeStampFormat of TimeStampText.h).
  std::string GetLogTimeStamp(std::string_view dateformat) const;

  // Writes the four records of an answer, in this order: the status entry
  // (timestamp + " Status code:" + statusDescription; the numeric code is
  // not written), the length entry (timestamp + " Response length: " +
  // contentLength, -1 when none was announced), the archive file holding
  // responseString (never echoed), and the response entry (timestamp +
  // responseString). Throws LogWriteError when a record cannot be written;
  // the records before it stay written.
  void ProcessStatusCodeForLogger(int statusCode, std::string_view statusDescription,
                                  int64_t contentLength, std::string_view responseString) const;

  // The operation-failure entry: timestamp immediately followed by message.
  // When even it cannot be written there is nowhere left to report to; it is
  // dropped.
  void LogOperationFailure(std::string_view message) const noexcept;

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
  std::string loggerPath_;
  std::string xmlPath_;
  bool echoEntries_;
  LocalClock localClock_;
  std::chrono::milliseconds lockWait_;
};

}  // namespace kelvo::Communication::Common
