#pragma once
// The host's 8-bit strings and the buffers of result strings. A host passes
// and receives text in its code page: the ANSI code page on Windows, UTF-8 on
// POSIX systems. Results are allocated with the allocator the host releases
// them with (the COM task allocator on Windows).
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kelvo::platform {

// A host text with a byte its code page does not define.
class HostTextError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The UTF-8 text of a string in the host's code page. Throws HostTextError
// for a byte (or sequence) the code page does not define: a silently
// substituted character in a signed document would be sent as if it were the
// host's own.
std::string Utf8FromHostCodePage(std::string_view text);

struct HostCodePageText {
  std::string bytes;
  // Characters the code page cannot hold were replaced by its default
  // character.
  bool substituted = false;
};

// A UTF-8 text in the host's code page, characters it cannot hold replaced.
HostCodePageText HostCodePageFromUtf8(std::string_view utf8);

// A buffer for a result string the host releases with ReleaseResultBuffer
// (or, on Windows, CoTaskMemFree); null when memory runs out.
char* AllocateResultBuffer(std::size_t bytes);
void ReleaseResultBuffer(char* buffer);

}  // namespace kelvo::platform
