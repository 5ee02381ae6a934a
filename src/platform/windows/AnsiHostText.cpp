// A Windows host's 8-bit strings are in its ANSI code page (CP_ACP); result
// buffers come from the COM task allocator, which the host frees with
// CoTaskMemFree.
#include <algorithm>
#include <climits>

#include "platform/HostText.h"
#include "platform/windows/WideText.h"
#include "platform/windows/WindowsHeaders.h"

#include <objbase.h>

namespace kelvo::platform {
namespace {

HostTextError UndefinedByte() {
  return HostTextError("holds a byte that the host's code page (" + std::to_string(GetACP()) + ") does not define");
}

std::wstring WideFromAnsi(std::string_view text) {
  if (text.empty()) return {};
  if (text.size() > static_cast<std::size_t>(INT_MAX)) throw HostTextError("is too long");
  const int length = static_cast<int>(text.size());
  const int wide = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  if (wide <= 0) throw UndefinedByte();
  std::wstring result(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), length, result.data(), wide);
  // The single-byte code pages pass a byte they do not define through as the
  // C1 control character of the same number (0x98 in code page 1250 becomes
  // U+0098) instead of failing; no defined character of an ANSI code page is
  // a C1 control.
  for (const wchar_t c : result) {
    if (c >= 0x80 && c <= 0x9F) throw UndefinedByte();
  }
  return result;
}

}  // namespace

std::string Utf8FromHostCodePage(std::string_view text) {
  if (GetACP() == CP_UTF8) return std::string(text);  // checked as UTF-8 by the caller
  return windows::Utf8FromWide(WideFromAnsi(text));
}

HostCodePageText HostCodePageFromUtf8(std::string_view utf8) {
  if (GetACP() == CP_UTF8) return {std::string(utf8), false};
  const std::wstring wide = windows::WideFromUtf8(utf8);
  if (wide.empty()) return {};
  const int length = static_cast<int>(wide.size());
  // What the code page cannot hold becomes its nearest character ("n" for
  // "ñ") or its default character, as Windows' own conversions of strings to
  // ANSI do.
  const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) throw HostTextError("cannot be converted to the host's code page");
  HostCodePageText result;
  result.bytes.resize(static_cast<std::size_t>(bytes));
  WideCharToMultiByte(CP_ACP, 0, wide.data(), length, result.bytes.data(), bytes, nullptr, nullptr);
  // Whether anything was replaced: the text read back differs.
  const int back = MultiByteToWideChar(CP_ACP, 0, result.bytes.data(), bytes, nullptr, 0);
  std::wstring readBack(static_cast<std::size_t>(std::max(back, 0)), L'\0');
  MultiByteToWideChar(CP_ACP, 0, result.bytes.data(), bytes, readBack.data(), back);
  result.substituted = readBack != wide;
  return result;
}

char* AllocateResultBuffer(std::size_t bytes) { return static_cast<char*>(CoTaskMemAlloc(bytes)); }

void ReleaseResultBuffer(char* buffer) { CoTaskMemFree(buffer); }

}  // namespace kelvo::platform
