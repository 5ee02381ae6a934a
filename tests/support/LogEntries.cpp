#include "support/LogEntries.h"

#include <unistd.h>

#include <atomic>
#include <ctime>
#include <regex>
#include <span>

#include "api/xml/values/Base64.h"
#include "support/CrLfText.h"

namespace kelvo::test {

bool StartsWithLogTimestamp(std::string_view line) {
  static const std::regex timestamp(R"(^\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2}:\d{4})");
  return line.size() >= 24 && std::regex_search(line.begin(), line.begin() + 24, timestamp);
}

std::string AfterTimestamp(const std::string& entry) { return entry.size() >= 24 ? entry.substr(24) : ""; }

std::vector<LogEntry> ParseLog(const std::string& log) {
  const std::vector<std::string> lines = SplitCrLf(log);
  // A line without a timestamp is a transport failure right after a request
  // and a signature base anywhere else; an XML entry is a response once its
  // status entry has come, and a request otherwise (after a signature base,
  // or with none where the communicator writes none).
  std::vector<LogEntry> entries;
  std::string last;
  bool answering = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    LogEntry entry;
    entry.text = line;
    if (!StartsWithLogTimestamp(line)) {
      entry.kind = last == "request" ? "transport" : "signature";
    } else {
      const std::string rest = AfterTimestamp(line);
      if (rest.starts_with("<")) {
        entry.kind = answering ? "response" : "request";
        answering = false;
        if (!rest.ends_with("/>")) {
          while (i + 1 < lines.size() && !lines[i].starts_with("</")) {
            entry.text += "\r\n" + lines[++i];
          }
        }
      } else if (rest.starts_with(" Status code:")) {
        entry.kind = "status";
        answering = true;
      } else if (rest.starts_with(" Response length: ")) {
        entry.kind = "length";
      } else {
        entry.kind = "failure";
      }
    }
    last = entry.kind;
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<std::string> Kinds(const std::vector<LogEntry>& entries) {
  std::vector<std::string> kinds;
  for (const auto& entry : entries) kinds.push_back(entry.kind);
  return kinds;
}

std::string UniqueRequestId() {
  static std::atomic<unsigned> counter{0};
  return "KT" + std::to_string(::getpid()) + "T" + std::to_string(::time(nullptr) % 100000) + "N" +
         std::to_string(++counter);
}

std::string Base64(std::string_view bytes) {
  return api::xml::EncodeBase64(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string Base64(const std::vector<std::uint8_t>& bytes) { return api::xml::EncodeBase64(bytes); }

}  // namespace kelvo::test
