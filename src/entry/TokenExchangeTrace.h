#pragma once
// The two trace files of the token-exchange export: the arguments before the
// operation, "vege" after it. Secrets are masked; see TokenExchangeTraceText.
// A trace file that cannot be written is skipped, never fatal.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace kelvo::entry {

// Where hosts look for them: C:\temp on Windows, /tmp elsewhere.
#if defined(_WIN32)
inline constexpr std::string_view kTraceFolder = "C:\\temp";
#else
inline constexpr std::string_view kTraceFolder = "/tmp";
#endif
inline constexpr std::string_view kArgumentsTraceName = "out.log";
inline constexpr std::string_view kEndTraceName = "outb.log";
// How long a token exchange waits for a trace file another one is writing
// before it goes on without writing it.
inline constexpr std::chrono::milliseconds kTraceBusyWait{1000};

struct TokenExchangeArguments {
  std::optional<std::string> requestId, login, password, taxNumber, xmlSignkey, exchangeKey,
      softwareId;
};

// The seven arguments one per line, CR LF; password, xmlSignkey and
// exchangeKey as "********" when non-empty, empty otherwise; a missing value
// gives an empty line.
std::string TokenExchangeTraceText(const TokenExchangeArguments& arguments);

// Replace out.log / outb.log in `folder`. The trace files are a debugging
// aid: one that cannot be written safely (a link, a file of another user, a
// missing or unwritable folder) or that another token exchange holds past
// the wait is skipped, and the returned notice says which and why, for the
// log; nothing when the file was written.
std::optional<std::string> WriteArgumentsTrace(std::string_view folder,
                                               const TokenExchangeArguments& arguments);
std::optional<std::string> WriteEndTrace(std::string_view folder);

}  // namespace kelvo::entry
