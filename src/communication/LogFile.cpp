/*
 * Appends log entries through the platform's locked append, which it reports as LogWriteError on
 * failure. It also echoes entries to standard output, one at a time.
 */
#include "communication/LogFile.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/FileLock.h"

namespace kelvo::Communication::Common {

namespace {
constexpr std::string_view kLineEnd = "\r\n";
}  // namespace

void LogFile::AppendEntry(std::string_view path, std::span<const std::string_view> pieces,
                          std::chrono::milliseconds lockWait) {
  // The line end goes out as one more piece under the same lock.
  std::vector<std::string_view> entry(pieces.begin(), pieces.end());
  entry.push_back(kLineEnd);
  try {
    platform::AppendEntryExclusively(std::string(path), entry, lockWait);
  } catch (const platform::FileAppendError& error) {
    throw LogWriteError(error.what());
  }
}

void EchoToConsole(std::span<const std::string_view> pieces) {
  // This static is shared by every caller in the process, so the pieces of one echo are never
  // split by another thread's echo.
  static std::mutex console;
  const std::lock_guard<std::mutex> hold(console);
  for (const std::string_view piece : pieces) {
    std::fwrite(piece.data(), 1, piece.size(), stdout);
  }
  // The console gets LF only, while the file entries end in CR LF.
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace kelvo::Communication::Common
