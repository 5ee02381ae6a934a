// A Windows host's 8-bit strings are in its ANSI code page (CP_ACP); result
// buffers come from the COM task allocator, which the host frees with
// CoTaskMemFree.
#include <climits>

#include "platform/HostText.h"
#include "platform/windows/WideText.h"
#include "platform/windows/WindowsHeaders.h"

#include <objbase.h>

namespace kelvo::platform {
namespace {

std::wstring WideFromAnsi(std::string_view text) {
  if (text.empty()) return {};
  if (text.size() > static_cast<std::size_t>(INT_MAX)) throw HostTextError("is too long");
  const int length = static_cast<int>(text.size());
  const int wide = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  if (wide <= 0) {
    throw HostTextError("holds a byte that the host's code page (" + std::to_string(GetACP()) + ") does not define");
  }
  std::wstring result(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), length, result.data(), wide);
  return result;
}

}  // namespace

std::string Utf8FromHostCodePage(std::string_view text) { return windows::Utf8FromWide(WideFromAnsi(text)); }

HostCodePageText HostCodePageFromUtf8(std::string_view utf8) {
  const std::wstring wide = windows::WideFromUtf8(utf8);
  if (wide.empty()) return {};
  const int length = static_cast<int>(wide.size());
  BOOL substituted = FALSE;
  // The code page's default character stands in for what it cannot hold, as
  // Windows' own conversions do.
  const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), length, nullptr, 0, nullptr, &substituted);
  if (bytes <= 0) throw HostTextError("cannot be converted to the host's code page");
  HostCodePageText result;
  result.bytes.resize(static_cast<std::size_t>(bytes));
  WideCharToMultiByte(CP_ACP, 0, wide.data(), length, result.bytes.data(), bytes, nullptr, &substituted);
  result.substituted = substituted != FALSE;
  return result;
}

char* AllocateResultBuffer(std::size_t bytes) { return static_cast<char*>(CoTaskMemAlloc(bytes)); }

void ReleaseResultBuffer(char* buffer) { CoTaskMemFree(buffer); }

}  // namespace kelvo::platform
