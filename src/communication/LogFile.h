#pragma once
// The log file and the response archive files are plain UTF-8 text written
// one entry at a time: open for appending (creating the file owner-only when
// missing), write the entry and CR LF, close. Each entry is written whole
// under an exclusive lock, so entries of concurrent threads and processes
// never interleave, and a write that fails part-way leaves no part of the
// entry behind; a writer waits a bounded time for a busy file.
// LogAndArchive writes every entry through here.
#include <chrono>
#include <span>
#include <stdexcept>
#include <string_view>

namespace kelvo::Communication::Common {

// An entry that could not be written; the message names the path and why.
class LogWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LogFile {
 public:
  // How long a writer waits for a file that another writer holds.
  static constexpr std::chrono::milliseconds kDefaultLockWait{5000};

  // Appends the pieces, joined as they stand (a large request is not copied
  // for its entry), followed by CR LF to the file at path, as one entry that
  // is whole or absent; a file created here is its owner's only. Throws
  // LogWriteError when the file cannot be opened, stays busy for lockWait, or
  // the write fails.
  static void AppendEntry(std::string_view path, std::span<const std::string_view> pieces,
                          std::chrono::milliseconds lockWait = kDefaultLockWait);
};

// Writes the pieces and a line end to standard output, whole, even when
// several threads echo at once.
void EchoToConsole(std::span<const std::string_view> pieces);

}  // namespace kelvo::Communication::Common
