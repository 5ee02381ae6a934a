#pragma once
// A communicator's log read back as entries with their kinds, and the values
// tests put into requests: request identifiers used once, base64 texts.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::test {

// One log entry and what it is: "signature", "request", "status", "length",
// "response", "transport" or "failure".
struct LogEntry {
  std::string kind;
  std::string text;  // the whole entry, its lines joined with CR LF
};

// Splits a log into its entries. A request or response entry runs from its
// timestamped first line to the line that closes its root element.
std::vector<LogEntry> ParseLog(const std::string& log);
std::vector<std::string> Kinds(const std::vector<LogEntry>& entries);
// The text after the 24-character log timestamp.
std::string AfterTimestamp(const std::string& entry);
bool StartsWithLogTimestamp(std::string_view line);

// A request identifier used nowhere else in this process run.
std::string UniqueRequestId();

std::string Base64(std::string_view bytes);
std::string Base64(const std::vector<std::uint8_t>& bytes);

}  // namespace kelvo::test
