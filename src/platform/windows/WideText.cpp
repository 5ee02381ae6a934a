/*
 * Converts between UTF-8 and UTF-16 with the Win32 two-call pattern: a first call with no buffer
 * gets the length, and a second fills a string of exactly that size. Empty input returns empty
 * without calling Windows.
 */
#include "platform/windows/WideText.h"

#include <climits>
#include <stdexcept>

#include "platform/windows/WindowsHeaders.h"

namespace kelvo::platform::windows {

std::wstring WideFromUtf8(std::string_view text) {
  if (text.empty()) return {};
  // The Win32 calls take int lengths.
  if (text.size() > static_cast<std::size_t>(INT_MAX)) throw std::length_error("text too long to convert");
  const int length = static_cast<int>(text.size());
  const int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  // MB_ERR_INVALID_CHARS makes any invalid sequence fail the size query.
  if (wide <= 0) throw std::runtime_error("the text is not valid UTF-8");
  std::wstring result(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, result.data(), wide);
  return result;
}

std::string Utf8FromWide(std::wstring_view text) {
  if (text.empty()) return {};
  // Each UTF-16 unit yields at most 3 UTF-8 bytes, so this bound keeps the output size within int.
  if (text.size() > static_cast<std::size_t>(INT_MAX / 3)) throw std::length_error("text too long to convert");
  const int length = static_cast<int>(text.size());
  // The flags are 0, with no error flag, so unpaired surrogates are replaced rather than failing.
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) throw std::runtime_error("the text cannot be converted to UTF-8");
  std::string result(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, result.data(), bytes, nullptr, nullptr);
  return result;
}

}  // namespace kelvo::platform::windows
