#pragma once
// Opening files for the log, the archive and the trace files on Windows: the
// path is never followed through a reparse point (symbolic link, junction,
// mount point), a new file gets an access list that admits its owner only,
// and what is opened must be a plain disk file.
#include <string>

#include "platform/windows/WindowsHeaders.h"

namespace kelvo::platform::windows {

// An open file handle, closed when it goes.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  FileHandle(FileHandle&& other) noexcept : handle_(other.handle_) { other.handle_ = INVALID_HANDLE_VALUE; }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  FileHandle& operator=(FileHandle&&) = delete;
  HANDLE Get() const { return handle_; }
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// Why an owned file could not be opened: the text, and the Windows error code
// (0 when the refusal is ours).
struct OwnedFileRefusal {
  std::string what;
  unsigned long error = 0;
};

// Opens (creating when missing) the file at the UTF-8 path for writing, with
// the given sharing. Returns an unopened handle and fills `refusal` when the
// file cannot be opened or is refused (a reparse point, no plain file, more
// than one name when `singleName`).
FileHandle OpenOwnedFile(const std::string& path, DWORD share, bool singleName, OwnedFileRefusal& refusal);

}  // namespace kelvo::platform::windows
