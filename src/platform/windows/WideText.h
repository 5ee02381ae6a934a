#pragma once
// UTF-8 <-> UTF-16 for the Windows interfaces, which take and give UTF-16.
#include <string>
#include <string_view>

namespace kelvo::platform::windows {

// Throws std::runtime_error for text that is not valid UTF-8.
std::wstring WideFromUtf8(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string Utf8FromWide(std::wstring_view text);

}  // namespace kelvo::platform::windows
