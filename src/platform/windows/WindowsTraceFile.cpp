// Trace files on Windows. The file is opened without following a reparse
// point and shared with readers only: a second writer finds it busy and
// tries again until the wait is over. The folder itself must not be a
// reparse point either (a junction from C:\temp elsewhere).
#include <thread>

#include "platform/TraceFile.h"
#include "platform/windows/OwnedFile.h"
#include "platform/windows/SystemError.h"
#include "platform/windows/WideText.h"

namespace kelvo::platform {
namespace {

constexpr auto kRetryPause = std::chrono::milliseconds(5);

[[noreturn]] void Fail(const std::string& path, std::string_view what, unsigned long error) {
  std::string message = "Trace file " + path + ": " + std::string(what);
  if (error != 0) message += ": " + windows::SystemErrorText(error);
  throw TraceFileError(message);
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  path += name;
  return path;
}

void CheckFolder(const std::string& path, std::string_view folder) {
  const DWORD attributes = GetFileAttributesW(windows::WideFromUtf8(folder).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) Fail(path, "its folder cannot be found", GetLastError());
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) Fail(path, "its folder is not a folder", 0);
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    Fail(path, "its folder is a reparse point (link or junction); refusing to write through it", 0);
  }
}

// The open file, or an unopened handle when another writer held it for the
// whole wait.
windows::FileHandle OpenWithin(const std::string& path, std::chrono::milliseconds busyWait) {
  const auto deadline = std::chrono::steady_clock::now() + busyWait;
  for (;;) {
    windows::OwnedFileRefusal refusal;
    windows::FileHandle file = windows::OpenOwnedFile(path, FILE_SHARE_READ, /*singleName=*/true, refusal);
    if (file.IsOpen()) return file;
    if (refusal.error != ERROR_SHARING_VIOLATION) Fail(path, refusal.what, refusal.error);
    if (std::chrono::steady_clock::now() >= deadline) return file;
    std::this_thread::sleep_for(kRetryPause);
  }
}

void WriteAll(const std::string& path, HANDLE file, std::string_view content) {
  while (!content.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1u << 30));
    if (!WriteFile(file, content.data(), chunk, &written, nullptr) || written == 0) {
      Fail(path, "cannot be written", GetLastError());
    }
    content.remove_prefix(written);
  }
}

}  // namespace

TraceFileWrite ReplaceTraceFile(std::string_view folder, std::string_view name, std::string_view content,
                                std::chrono::milliseconds busyWait) {
  const std::string path = JoinPath(folder, name);
  CheckFolder(path, folder);
  const windows::FileHandle file = OpenWithin(path, busyWait);
  if (!file.IsOpen()) return TraceFileWrite::Busy;
  if (!SetEndOfFile(file.Get())) Fail(path, "cannot be emptied", GetLastError());
  WriteAll(path, file.Get(), content);
  return TraceFileWrite::Written;
}

}  // namespace kelvo::platform
