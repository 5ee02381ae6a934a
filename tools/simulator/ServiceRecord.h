#pragma once
// What the service was asked, for the control endpoint: named counters
// (requests, tokens issued, rejections by error code...) and the last service
// request as received. Shared by every generation; safe for concurrent use.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "HttpServer.h"

namespace kelvo::simulator {

// What the last service request looked like, for tests that check what the
// client put on the wire.
struct RequestRecord {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string tlsVersion;
  std::uint64_t connectionId = 0;
};

class ServiceRecord {
 public:
  // Keeps the request as the last one and counts it.
  void Record(const HttpRequest& request);
  void Count(std::string_view counter);

  // key=value lines of the counters and of the last request.
  std::string StatsText() const;
  std::optional<RequestRecord> LastRequest() const;
  void Reset();

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::uint64_t, std::less<>> counters_;
  std::optional<RequestRecord> last_;
};

}  // namespace kelvo::simulator
