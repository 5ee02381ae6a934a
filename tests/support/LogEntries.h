#pragma once
// A communicator's log read back as entries with their kinds: "signature",
// "request", "status", "length", "response", "transport" or "failure".
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::test {

struct LogEntry {
  std::string kind;
  std::string text;  // the whole entry, its lines joined with CR LF
};

// Splits a log into its entries. A request or response entry runs from its
// timestamped first line to the line that closes its root element; an XML
// entry right after a length entry is a response, any other a request. A line
// without a timestamp is a transport failure right after a request and a
// signature base anywhere else.
std::vector<LogEntry> ParseLog(const std::string& log);
std::vector<std::string> Kinds(const std::vector<LogEntry>& entries);
// The text after the 24-character log timestamp.
std::string AfterTimestamp(const std::string& entry);
bool StartsWithLogTimestamp(std::string_view line);

// A request identifier used nowhere else in this process run.
std::string UniqueRequestId();

}  // namespace kelvo::test
