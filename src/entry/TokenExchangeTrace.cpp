/*
 * Writes the two token-exchange trace files through platform::ReplaceTraceFile and returns a
 * notice string instead of throwing when a write cannot happen. TokenExchangeTraceText builds the
 * arguments text and WriteArgumentsTrace hands it to ReplaceOrSkip as a lambda, while
 * WriteEndTrace passes a fixed line. ReplaceOrSkip evaluates the content inside its try block, so
 * a failure while building the text is reported as a skip too.
 */
#include "entry/TokenExchangeTrace.h"

#include "platform/TraceFile.h"

namespace kelvo::entry {
namespace {

// Ends every line, the last one included, so the arguments text always ends in CR LF.
constexpr std::string_view kLineEnd = "\r\n";

std::string Clear(const std::optional<std::string>& value) { return value.value_or(""); }

// Gives the same eight asterisks whatever the secret's length, and an empty line for a missing or
// empty one, so the file never shows the length.
std::string Masked(const std::optional<std::string>& value) {
  return value && !value->empty() ? "********" : "";
}

std::string SkipNotice(std::string_view why) {
  return "A trace file of the token exchange was skipped, the exchange goes on: " + std::string(why);
}

// Replaces the trace file with the text content() gives, or returns why it
// was skipped.
template <class Content>
std::optional<std::string> ReplaceOrSkip(std::string_view folder, std::string_view name,
                                         const Content& content) {
  try {
    if (platform::ReplaceTraceFile(folder, name, content(), kTraceBusyWait) ==
        platform::TraceFileWrite::Busy) {
      // With kTraceBusyWait at 1000 the notice ends "held it for 1000 ms".
      return SkipNotice("Trace file " + std::string(folder) + "/" + std::string(name) +
                        ": another token exchange held it for " +
                        std::to_string(kTraceBusyWait.count()) + " ms");
    }
    return std::nullopt;
  } catch (const std::exception& failure) {
    return SkipNotice(failure.what());
  } catch (...) {
    return SkipNotice("Trace file " + std::string(name) + ": unknown failure");
  }
}

}  // namespace

std::string TokenExchangeTraceText(const TokenExchangeArguments& a) {
  std::string text;
  // The order is fixed: requestId, login, password, taxNumber, xmlSignkey, exchangeKey,
  // softwareId. With only login "u1" and password "p" set, the text is
  // "\r\nu1\r\n********\r\n\r\n\r\n\r\n\r\n".
  for (const std::string& line :
       {Clear(a.requestId), Clear(a.login), Masked(a.password), Clear(a.taxNumber),
        Masked(a.xmlSignkey), Masked(a.exchangeKey), Clear(a.softwareId)}) {
    text += line;
    text += kLineEnd;
  }
  return text;
}

std::optional<std::string> WriteArgumentsTrace(std::string_view folder,
                                               const TokenExchangeArguments& arguments) {
  // The lambda captures arguments by reference, which holds because ReplaceOrSkip calls it before
  // returning.
  return ReplaceOrSkip(folder, kArgumentsTraceName, [&] { return TokenExchangeTraceText(arguments); });
}

std::optional<std::string> WriteEndTrace(std::string_view folder) {
  return ReplaceOrSkip(folder, kEndTraceName, [] { return std::string("vege\r\n"); });
}

}  // namespace kelvo::entry
