#pragma once
// The request pipeline every communicator ends its operations in: write the
// request, log it, post it, read and log the answer whatever its status, let
// the communicator post-process it and write it out again as the result
// string. Every failure from the request write on ends in the log and gives
// no result string; nothing leaves the pipeline as an exception. Also here:
// how the answer classes of one operation are handed to it, and how the
// transport options follow from the process-wide transport settings and the
// optional extension keys of the configuration file.
//
// Extension keys (all optional):
//   caBundlePath           PEM file of CA certificates trusted instead of the
//                          system store; an empty value means the system store
//   connectTimeoutSeconds  limit for connecting, TLS handshake included
//                          (whole seconds, 1 or more; default 30)
//   requestTimeoutSeconds  limit for the whole exchange, so that a silent peer
//                          cannot hold the caller's thread for ever (whole
//                          seconds, 1 or more; default 100)
//   retryQueries           how many times a request that is safe to repeat
//                          (token exchange, queries) is posted again after a
//                          transport failure (no answer at all) or a 503
//                          answer (0 to 10; default 0). The same request goes
//                          again, with its requestId: should the service have
//                          processed the first one, it answers that the
//                          identifier was used before, and that answer is the
//                          result. Submissions and annulments are never
//                          repeated: a repeated submission is a duplicate
//                          invoice.
//   retryPauseMilliseconds the pause before the first repetition; each next
//                          one is twice as long (1 to 60000; default 1000)
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "api/xml/MessageObject.h"
#include "api/xml/MemberTable.h"
#include "communication/ConfigurationFile.h"
#include "communication/LogAndArchive.h"
#include "communication/OperationFailure.h"
#include "platform/HttpTransport.h"

namespace kelvo::Communication::Common {

inline constexpr std::string_view kCaBundlePathKey = "caBundlePath";
inline constexpr std::string_view kConnectTimeoutSecondsKey = "connectTimeoutSeconds";
inline constexpr std::string_view kRequestTimeoutSecondsKey = "requestTimeoutSeconds";
inline constexpr long kDefaultConnectTimeoutSeconds = 30;
inline constexpr long kDefaultRequestTimeoutSeconds = 100;
inline constexpr std::string_view kRetryQueriesKey = "retryQueries";
inline constexpr std::string_view kRetryPauseMillisecondsKey = "retryPauseMilliseconds";
inline constexpr long kMaxRetries = 10;
inline constexpr long kDefaultRetryPauseMilliseconds = 1000;
inline constexpr long kMaxRetryPauseMilliseconds = 60000;

// Whether a request may be posted again when it got no usable answer: only
// requests that change nothing at the service (token exchange, queries).
enum class Repetition { Never, SafeToRepeat };

// How often, and after which pauses, a request that is safe to repeat is
// posted again: retries times, the first pause firstPause, each next one
// twice the one before.
struct RetrySettings {
  long retries = 0;
  std::chrono::milliseconds firstPause{kDefaultRetryPauseMilliseconds};
};

// The largest answer body the pipeline reads; a larger one is a failure of the
// operation, never an allocation of its size. The service's largest answer is
// an invoice data query carrying an invoice of at most about 15 MB as base64
// (about 20 MB); 64 MiB leaves three times that, while what one answer may
// cost on its way (the body, its text, the parsed tree, the pretty-printed
// text and the objects read) stays a few hundred megabytes. The markup of
// an answer is bounded as well (platform::XmlParseLimits).
inline constexpr std::size_t kMaxResponseBodyBytes = std::size_t{64} * 1024 * 1024;

// A failure inside the pipeline that ends the operation with an
// operation-failure entry (a body that cannot be read, an answer of no
// expected class, an address that cannot be used...).
class PipelineError : public std::runtime_error {
 public:
  PipelineError(const std::string& message, FailureKind kind) : std::runtime_error(message), kind_(kind) {}
  FailureKind Kind() const noexcept { return kind_; }

 private:
  FailureKind kind_;
};

// The three classes an answer of one operation may be, in the order tried:
// the success class for a 2xx status, then the exception class and the error
// class for any other status.
struct AnswerClasses {
  const api::xml::ClassInfo* success;
  const api::xml::ClassInfo* exception;
  const api::xml::ClassInfo* error;
};

template <class U, class ExceptionResp, class ErrorResp>
AnswerClasses AnswerClassesOf() {
  static_assert(std::is_base_of_v<api::xml::MessageObject, U> &&
                    std::is_base_of_v<api::xml::MessageObject, ExceptionResp> &&
                    std::is_base_of_v<api::xml::MessageObject, ErrorResp>,
                "answers are message classes");
  return AnswerClasses{&U::Info(), &ExceptionResp::Info(), &ErrorResp::Info()};
}

// The transport options of one exchange: the process-wide transport settings
// (expect-continue, TLS 1.2 only, connections per host) plus the extension
// keys above. Throws ConfigurationError naming the key when a present value
// is not usable.
platform::HttpTransportOptions TransportOptionsFrom(const SettingsCollection& settings);

// The retry keys above; throws ConfigurationError naming the key when a
// present value is not usable.
RetrySettings RetrySettingsFrom(const SettingsCollection& settings);

class RequestPipeline {
 public:
  // What the communicator does with an answer before it is written out again
  // (the token decryption of a token exchange). It may replace the answer;
  // what it throws fails the operation.
  using AnswerHook = std::function<void(std::unique_ptr<api::xml::MessageObject>& answer)>;

  // Logs to `log`, takes the transport options from `settings` and posts
  // through `transport` (the process-wide platform::DefaultHttpTransport()
  // when null). All three must outlive the pipeline.
  RequestPipeline(const LogAndArchive& log, const SettingsCollection& settings,
                  platform::HttpTransport* transport);

  // Writes requestType as XML, logs it, posts it to uri + path (plain
  // concatenation), reads the answer whatever its status, reads it as the
  // success class (2xx) or else as the exception class, then the error
  // class, hands it to answerHook and returns it written out again as XML:
  // the result string. Every failure on the way is logged and gives no
  // result string. A request that is SafeToRepeat is posted again as the
  // retry settings say when it got no answer at all or a 503; each
  // repetition is a log entry, and the same request (the same requestId)
  // goes again.
  std::optional<std::string> SendRequest(const std::string& uri, const std::string& path,
                                         const api::xml::MessageObject& requestType,
                                         const AnswerClasses& answerClasses, const AnswerHook& answerHook,
                                         Repetition repetition = Repetition::Never) const noexcept;

 private:
  std::unique_ptr<api::xml::MessageObject> GetResponse(platform::HttpRequest request,
                                                       const platform::HttpTransportOptions& options,
                                                       const AnswerClasses& answerClasses,
                                                       const RetrySettings& retry) const;
  // Posts the request, again after a pause for as long as the answer calls
  // for a repetition and retry allows one.
  platform::HttpResult PostWithRetries(platform::HttpTransport& transport, const platform::HttpRequest& request,
                                       const platform::HttpTransportOptions& options,
                                       const RetrySettings& retry) const;
  std::string GetAndLogResponseString(const platform::HttpResponse& response) const;

  const LogAndArchive& log_;
  const SettingsCollection& settings_;
  platform::HttpTransport* httpTransport_;
};

}  // namespace kelvo::Communication::Common
