#pragma once
// An HTTP transport for communicator tests: it answers every post through a
// handler and records what it was given, so that a test sees the exact bytes
// a communicator posts and scripts any answer or transport failure.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "platform/HttpTransport.h"

namespace kelvo::test {

class ScriptedTransport : public platform::HttpTransport {
 public:
  using Handler = std::function<platform::HttpResult(const platform::HttpRequest&)>;
  explicit ScriptedTransport(Handler handler) : handler_(std::move(handler)) {}
  // Answers with one status, reason phrase and body (length announced).
  static ScriptedTransport Answering(int status, std::string reason, std::string body);

  platform::HttpResult Post(const platform::HttpRequest& request,
                            const platform::HttpTransportOptions& options) override;

  int Posts() const { return posts_; }
  platform::HttpRequest LastRequest() const;
  platform::HttpTransportOptions LastOptions() const;

 private:
  Handler handler_;
  std::atomic<int> posts_{0};
  mutable std::mutex mutex_;
  platform::HttpRequest lastRequest_;
  platform::HttpTransportOptions lastOptions_;
};

}  // namespace kelvo::test
