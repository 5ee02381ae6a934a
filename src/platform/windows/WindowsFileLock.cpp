// Exclusive appends through LockFileEx. The lock covers one byte far beyond
// any real file length rather than the file's content: Windows byte-range
// locks are mandatory, and a lock on the content would stop readers of the
// log. Every writer locks the same byte, so entries never interleave.
#include <thread>

#include "platform/FileLock.h"
#include "platform/windows/OwnedFile.h"
#include "platform/windows/SystemError.h"

namespace kelvo::platform {
namespace {

// The pause between two non-blocking lock tries in LockWithin.
constexpr auto kLockRetryPause = std::chrono::milliseconds(2);
// With Offset 0, the locked byte is at 0x7FFFFFFF00000000, about 9.2e18.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

// System text is added only for a non-zero error. Fail passes 0 for conditions that have no system
// error.
std::string Describe(const std::string& path, const std::string& what, unsigned long error) {
  std::string message = "cannot write to '" + path + "': " + what;
  if (error != 0) message += " (" + windows::SystemErrorText(error) + ")";
  return message;
}

[[noreturn]] void Fail(const std::string& path, const std::string& what, unsigned long error) {
  throw FileAppendError(Describe(path, what, error));
}

// Builds a fresh OVERLAPPED on each call, so that locking and unlocking always name the same byte.
OVERLAPPED LockPlace() {
  OVERLAPPED place{};
  place.Offset = 0;
  place.OffsetHigh = kLockOffsetHigh;
  return place;
}

// Polls non-blocking tries so that the wait stays bounded.
bool LockWithin(HANDLE file, std::chrono::milliseconds lockWait, DWORD& error) {
  const auto deadline = std::chrono::steady_clock::now() + lockWait;
  for (;;) {
    OVERLAPPED place = LockPlace();
    // ERROR_LOCK_VIOLATION and ERROR_IO_PENDING count as held by another writer and are retried.
    // Any other error stops at once, with error set for the constructor's message.
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &place)) return true;
    error = GetLastError();
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) return false;
    // The deadline is checked only after a failed try, so a wait of 0 ms still makes exactly one
    // try.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kLockRetryPause);
  }
}

}  // namespace

class ExclusiveAppendFile::Handle {
 public:
  Handle(const std::string& path, std::chrono::milliseconds lockWait);
  // The destructor releases the byte before file_ closes the handle, because members are destroyed
  // after this body runs.
  ~Handle() {
    OVERLAPPED place = LockPlace();
    UnlockFileEx(file_.Get(), 0, 1, 0, &place);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  void AppendEntry(std::span<const std::string_view> pieces);

 private:
  std::string path_;
  windows::FileHandle file_;
};

namespace {

windows::FileHandle OpenForAppending(const std::string& path) {
  if (path.empty()) Fail(path, "the path is empty", 0);
  windows::OwnedFileRefusal refusal;
  windows::FileHandle file = windows::OpenOwnedFile(
      path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, /*singleName=*/false, refusal);
  if (!file.IsOpen()) {
    Fail(path, refusal.what == "cannot be opened" ? "cannot open the file for appending" : refusal.what,
         refusal.error);
  }
  return file;
}

}  // namespace

ExclusiveAppendFile::Handle::Handle(const std::string& path, std::chrono::milliseconds lockWait)
    : path_(path), file_(OpenForAppending(path)) {
  DWORD error = 0;
  if (!LockWithin(file_.Get(), lockWait, error)) {
    // A lock held past the wait is reported with the wait time and no system text. Any other
    // failure carries the system error.
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
      Fail(path, "the file stayed locked by another writer for " + std::to_string(lockWait.count()) + " ms", 0);
    }
    Fail(path, "cannot lock the file", error);
  }
}

void ExclusiveAppendFile::Handle::AppendEntry(std::span<const std::string_view> pieces) {
  // Every writer appends under the lock, so the end now is where the entry
  // begins.
  LARGE_INTEGER zero{};
  LARGE_INTEGER before{};
  // before records where the entry starts, so that a failed write can cut the file back to it.
  if (!SetFilePointerEx(file_.Get(), zero, &before, FILE_END)) Fail(path_, "cannot find the file's end", GetLastError());
  for (std::string_view piece : pieces) {
    while (!piece.empty()) {
      // WriteFile takes a DWORD length, so each piece is written in chunks of at most 1 GiB.
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(piece.size(), 1u << 30));
      DWORD written = 0;
      // A write that reports success but zero bytes is treated as a failure, since otherwise the
      // loop would never advance.
      if (!WriteFile(file_.Get(), piece.data(), chunk, &written, nullptr) || written == 0) {
        const DWORD error = written == 0 && GetLastError() == 0 ? 0 : GetLastError();
        std::string message = Describe(path_, "writing failed", error);
        // The file is truncated back to before so that no partial entry stays. If that also fails,
        // the message says so.
        if (!SetFilePointerEx(file_.Get(), before, nullptr, FILE_BEGIN) || !SetEndOfFile(file_.Get())) {
          message += "; cutting the file back to its length before the entry failed too (" +
                     windows::SystemErrorText(GetLastError()) + "), a part of the entry stays in it";
        }
        throw FileAppendError(message);
      }
      piece.remove_prefix(written);
    }
  }
}

// The lock is taken in Handle's constructor and released in its destructor, so the lock is held
// for the whole life of a constructed object. On failure the constructor throws FileAppendError.
ExclusiveAppendFile::ExclusiveAppendFile(const std::string& path, std::chrono::milliseconds lockWait)
    : handle_(std::make_unique<Handle>(path, lockWait)) {}

ExclusiveAppendFile::~ExclusiveAppendFile() = default;

void ExclusiveAppendFile::AppendEntry(std::span<const std::string_view> pieces) { handle_->AppendEntry(pieces); }

}  // namespace kelvo::platform
