#pragma once
// A transport that answers every post through a handler and records what it
// was given, for communicator tests that look at the bytes of a request or
// script the service's answer without a server.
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

// A communicator class with the test seams of BaseCommunicator opened.
template <class Communicator>
class WithTestSeams : public Communicator {
 public:
  using Communicator::SetHttpTransport;
  using Communicator::SetLocalClock;
  using Communicator::SetLogLockWait;
};

}  // namespace kelvo::test
