/*
 * Formats a Windows error code as its message text followed by the number, using a loaded module's
 * message table when one is named.
 */
#include "platform/windows/SystemError.h"

#include "platform/windows/WideText.h"
#include "platform/windows/WindowsHeaders.h"

namespace kelvo::platform::windows {

std::string SystemErrorText(std::uint32_t code, const wchar_t* module) {
  wchar_t buffer[512];
  // MAX_WIDTH_MASK turns the message's line breaks into spaces, so the text stays on one line.
  DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK;
  HMODULE source = nullptr;
  if (module != nullptr) {
    // The module is used only if it is already loaded; otherwise the system messages apply.
    source = GetModuleHandleW(module);
    if (source != nullptr) flags |= FORMAT_MESSAGE_FROM_HMODULE;
  }
  DWORD length = FormatMessageW(flags, source, code, 0, buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
  while (length > 0 && (buffer[length - 1] == L' ' || buffer[length - 1] == L'.')) --length;
  // Trailing spaces and periods were trimmed just above, so "...specified. " becomes
  // "...specified" before " (error 3)" is appended.
  std::string text = length > 0 ? Utf8FromWide({buffer, length}) : std::string("system error");
  return text + " (error " + std::to_string(code) + ")";
}

}  // namespace kelvo::platform::windows
