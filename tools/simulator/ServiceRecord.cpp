/*
 * Keeps named counters and a copy of the last service request, and each method holds the one mutex
 * for its whole body so recording, counting, reporting and resetting can interleave across
 * threads. Record and Count feed the state, StatsText and LastRequest read it back, and Reset
 * empties both.
 */
#include "ServiceRecord.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace kelvo::simulator {

// Replaces the previous record outright and counts the request; only an Expect header whose value
// is exactly "100-continue" adds to the second counter.
void ServiceRecord::Record(const HttpRequest& request) {
  std::lock_guard lock(mutex_);
  last_ = RequestRecord{request.method, request.target, request.headers, request.body, request.tlsVersion,
                        request.connectionId};
  ++counters_["serviceRequests"];
  if (const auto* expect = request.Header("Expect"); expect != nullptr && *expect == "100-continue") {
    ++counters_["expectContinueRequests"];
  }
}

void ServiceRecord::Count(std::string_view counter) {
  std::lock_guard lock(mutex_);
  // The std::less<> comparator lets the lookup take the string_view as is, so a std::string key is
  // built only the first time a counter appears, which then starts at one.
  const auto found = counters_.find(counter);
  if (found != counters_.end()) {
    ++found->second;
  } else {
    counters_.emplace(std::string(counter), 1);
  }
}

std::string ServiceRecord::StatsText() const {
  std::lock_guard lock(mutex_);
  std::ostringstream out;
  for (const auto& [key, value] : counters_) out << key << '=' << value << '\n';
  if (last_) {
    // Header names compare case-insensitively and the first match wins; an absent header prints as
    // an empty value.
    auto header = [&](std::string_view name) {
      for (const auto& [key, value] : last_->headers) {
        if (key.size() == name.size() &&
            std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
          return value;
        }
      }
      return std::string();
    };
    out << "lastMethod=" << last_->method << '\n'
        << "lastPath=" << last_->target << '\n'
        << "lastContentType=" << header("Content-Type") << '\n'
        << "lastAccept=" << header("Accept") << '\n'
        << "lastExpect=" << header("Expect") << '\n'
        << "lastContentLength=" << header("Content-Length") << '\n'
        << "lastTransferEncoding=" << header("Transfer-Encoding") << '\n'
        << "lastBodyBytes=" << last_->body.size() << '\n'
        << "lastTlsVersion=" << last_->tlsVersion << '\n'
        << "lastConnectionId=" << last_->connectionId << '\n';
  }
  return out.str();
}

std::optional<RequestRecord> ServiceRecord::LastRequest() const {
  std::lock_guard lock(mutex_);
  return last_;
}

void ServiceRecord::Reset() {
  std::lock_guard lock(mutex_);
  counters_.clear();
  last_.reset();
}

}  // namespace kelvo::simulator
