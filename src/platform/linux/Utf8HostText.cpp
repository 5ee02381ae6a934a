// On POSIX systems a host's 8-bit strings are UTF-8 already (the entry layer
// checks them as such), and result buffers come from malloc.
#include <cstdlib>

#include "platform/HostText.h"

namespace kelvo::platform {

std::string Utf8FromHostCodePage(std::string_view text) { return std::string(text); }

HostCodePageText HostCodePageFromUtf8(std::string_view utf8) { return {std::string(utf8), false}; }

char* AllocateResultBuffer(std::size_t bytes) { return static_cast<char*>(std::malloc(bytes)); }

void ReleaseResultBuffer(char* buffer) { std::free(buffer); }

}  // namespace kelvo::platform
