#include "support/ScriptedTransport.h"

namespace kelvo::test {

ScriptedTransport ScriptedTransport::Answering(int status, std::string reason, std::string body) {
  // The reply is captured by value, so every copy of the transport gives the same answer for each
  // post.
  return ScriptedTransport([status, reason, body](const platform::HttpRequest&) -> platform::HttpResult {
    platform::HttpResponse response;
    response.statusCode = status;
    response.reasonPhrase = reason;
    response.contentLength = static_cast<std::int64_t>(body.size());
    response.body = body;
    return response;
  });
}

platform::HttpResult ScriptedTransport::Post(const platform::HttpRequest& request,
                                             const platform::HttpTransportOptions& options) {
  // The count is atomic and rises before the request is recorded. The handler runs outside the
  // lock, so it may call LastRequest or LastOptions without deadlocking.
  ++posts_;
  {
    std::lock_guard lock(mutex_);
    lastRequest_ = request;
    lastOptions_ = options;
  }
  return handler_(request);
}

platform::HttpRequest ScriptedTransport::LastRequest() const {
  std::lock_guard lock(mutex_);
  return lastRequest_;
}

platform::HttpTransportOptions ScriptedTransport::LastOptions() const {
  std::lock_guard lock(mutex_);
  return lastOptions_;
}

}  // namespace kelvo::test
