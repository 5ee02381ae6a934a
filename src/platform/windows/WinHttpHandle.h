#pragma once
// RAII for WinHTTP handles.
#include "platform/windows/WindowsHeaders.h"

#include <winhttp.h>

namespace kelvo::platform::windows {

class WinHttpHandle {
 public:
  WinHttpHandle() = default;
  explicit WinHttpHandle(HINTERNET handle) : handle_(handle) {}
  ~WinHttpHandle() {
    if (handle_ != nullptr) WinHttpCloseHandle(handle_);
  }
  WinHttpHandle(WinHttpHandle&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  WinHttpHandle(const WinHttpHandle&) = delete;
  WinHttpHandle& operator=(const WinHttpHandle&) = delete;
  WinHttpHandle& operator=(WinHttpHandle&&) = delete;
  HINTERNET Get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  // Gives the handle up without closing it (something else closed it).
  void Forget() { handle_ = nullptr; }

 private:
  HINTERNET handle_ = nullptr;
};

}  // namespace kelvo::platform::windows
