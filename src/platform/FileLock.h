#pragma once
// Appending whole entries to a file that several threads and processes write
// at once (the log and the response archive). A writer opens the file for
// appending, creating it for its owner only (an existing file keeps its
// permissions), takes an exclusive lock on it within a bounded wait, appends
// one entry and gives lock and file up again, so that entries never
// interleave. Readers are not held up.
//
// An entry is whole or absent: under the lock the writer remembers the file's
// length, and when a write fails part-way (a full disk, a size limit) it cuts
// the file back to that length, so that no torn entry stays behind for the
// next one to be glued onto.
#include <chrono>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kelvo::platform {

// An entry that could not be written: the file cannot be opened or created,
// is no plain file, stayed locked by another writer for the whole wait, or a
// write failed. The message names the path and the cause.
class FileAppendError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file opened for appending under an exclusive lock; lock and file are
// released when the object goes.
class ExclusiveAppendFile {
 public:
  // Opens path for appending (creating it owner-only when missing) and locks
  // it, trying the lock repeatedly for at most lockWait while another writer
  // holds it. A path naming something other than a plain file or a character
  // device (a folder, a named pipe, a socket) is refused rather than waited
  // on. Throws FileAppendError.
  ExclusiveAppendFile(const std::string& path, std::chrono::milliseconds lockWait);
  ~ExclusiveAppendFile();
  ExclusiveAppendFile(const ExclusiveAppendFile&) = delete;
  ExclusiveAppendFile& operator=(const ExclusiveAppendFile&) = delete;

  // Appends the pieces one after the other as one entry, without joining
  // them first (a large entry is not copied on its way out). When a write
  // fails, the file is cut back to its length before the entry and
  // FileAppendError is thrown; its message also tells when even the cut
  // failed and a part of the entry stayed behind.
  void AppendEntry(std::span<const std::string_view> pieces);
  void AppendEntry(std::string_view bytes);

 private:
  class Handle;  // the platform's open, locked file
  std::unique_ptr<Handle> handle_;
};

// One whole entry: open, lock, append, unlock, close.
void AppendEntryExclusively(const std::string& path, std::span<const std::string_view> pieces,
                            std::chrono::milliseconds lockWait);

}  // namespace kelvo::platform
