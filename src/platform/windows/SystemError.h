#pragma once
// Readable texts of Windows error codes, for messages.
#include <cstdint>
#include <string>

namespace kelvo::platform::windows {

// "The system cannot find the path specified. (error 3)"; messages of a module
// (winhttp.dll) when `module` names one it has loaded.
std::string SystemErrorText(std::uint32_t code, const wchar_t* module = nullptr);

}  // namespace kelvo::platform::windows
