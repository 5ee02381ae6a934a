#pragma once
// The process's WinHTTP sessions. A session holds the pool of kept-alive
// connections, so every exchange with the same settings goes through the same
// session and reuses its connections across operations and communicators.
// The transport settings are process-wide, so there is one session in
// practice; a session per distinct setting keeps the rule exact.
#include "platform/HttpTransport.h"
#include "platform/windows/WinHttpHandle.h"

namespace kelvo::platform::windows {

// The session for the TLS and connection-limit settings of options, opened at
// first use and kept until the process ends; null with GetLastError set when
// WinHTTP cannot open one.
HINTERNET SessionFor(const HttpTransportOptions& options);

}  // namespace kelvo::platform::windows
