// The request pipeline: write the request, log it, post it, read and log the
// answer, let the communicator post-process it and write it out again. Every
// failure from the request write on ends in the log and gives no result
// string; nothing leaves the pipeline as an exception. Once an answer body has
// been received, records of it that cannot be written (archive file, log
// entries) are reported and the answer goes on to the caller.
#include "communication/RequestPipeline.h"

#include <charconv>
#include <algorithm>
#include <limits>
#include <thread>
#include <utility>
#include <variant>

#include "api/xml/MessageReader.h"
#include "api/xml/MessageWriter.h"
#include "api/xml/PrettyPrinter.h"
#include "api/xml/values/PlainText.h"
#include "api/xml/values/TextDecoding.h"
#include "communication/BaseCommunicator.h"
#include "communication/FailureKindOf.h"
#include "communication/OperationFailure.h"
#include "communication/RequestRules.h"
#include "communication/TimeStampText.h"
#include "communication/TransportSettings.h"

namespace kelvo::Communication::Common {

namespace {

using api::xml::Quoted;

constexpr std::string_view kXmlMediaType = "application/xml";
// Timeouts are handed on in milliseconds, which must fit 32 bits.
constexpr long kMaxTimeoutSeconds = std::numeric_limits<std::int32_t>::max() / 1000;

// A whole number setting from least to most; fallback when absent.
long WholeNumberSetting(const SettingsCollection& settings, std::string_view key, long fallback, long least,
                        long most, std::string_view unit) {
  const std::optional<std::string> value = settings.Find(key);
  if (!value) return fallback;
  const std::string_view digits = api::xml::TrimWhiteSpace(*value);
  long number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || number < least ||
      number > most) {
    throw ConfigurationError("The setting " + Quoted(key) + " has the value " + Quoted(*value) +
                             ", which is not a whole number of " + std::string(unit) + " from " +
                             std::to_string(least) + " to " + std::to_string(most));
  }
  return number;
}

long TimeoutSetting(const SettingsCollection& settings, std::string_view key, long fallback) {
  return WholeNumberSetting(settings, key, fallback, 1, kMaxTimeoutSeconds, "seconds");
}

// Whether an exchange that is safe to repeat should go again: no answer at
// all, or the service (or a front server) busy. An answer whose body broke
// is not repeated: the service has processed that request, and the same
// request again would be refused as a repeated request identifier.
bool CallsForRepetition(const platform::HttpResult& result) {
  if (const auto* failure = std::get_if<platform::HttpFailure>(&result)) {
    return failure->kind == platform::HttpFailureKind::Transport;
  }
  return std::get<platform::HttpResponse>(result).statusCode == 503;
}

std::string Outcome(const platform::HttpResult& result) {
  if (const auto* failure = std::get_if<platform::HttpFailure>(&result)) return failure->description;
  const auto& response = std::get<platform::HttpResponse>(result);
  return "status " + std::to_string(response.statusCode) + " " + response.reasonPhrase;
}

FailureKind FailureKindOfCause(platform::HttpFailureCause cause) {
  switch (cause) {
    case platform::HttpFailureCause::Tls:
      return FailureKind::Tls;
    case platform::HttpFailureCause::Timeout:
      return FailureKind::Timeout;
    case platform::HttpFailureCause::Connection:
      break;
  }
  return FailureKind::Transport;
}

bool IsSuccessStatus(int statusCode) { return statusCode >= 200 && statusCode <= 299; }

std::string StatusText(const platform::HttpResponse& response) {
  std::string text = "status " + std::to_string(response.statusCode);
  if (!response.reasonPhrase.empty()) text += " " + response.reasonPhrase;
  return text;
}

}  // namespace

platform::HttpTransportOptions TransportOptionsFrom(const SettingsCollection& settings) {
  const TransportSettings& transport = CurrentTransportSettings();
  platform::HttpTransportOptions options;
  options.expectContinue = transport.expect100Continue;
  options.tls12Only = transport.securityProtocol == SecurityProtocol::Tls12;
  options.maxConnectionsPerHost = transport.connectionLimitPerHost;
  options.maxResponseBytes = kMaxResponseBodyBytes;
  if (const std::optional<std::string> bundle = settings.Find(kCaBundlePathKey);
      bundle && !bundle->empty()) {
    options.caBundlePath = *bundle;
  }
  options.connectTimeoutSeconds =
      TimeoutSetting(settings, kConnectTimeoutSecondsKey, kDefaultConnectTimeoutSeconds);
  options.requestTimeoutSeconds =
      TimeoutSetting(settings, kRequestTimeoutSecondsKey, kDefaultRequestTimeoutSeconds);
  return options;
}

RetrySettings RetrySettingsFrom(const SettingsCollection& settings) {
  RetrySettings retry;
  retry.retries = WholeNumberSetting(settings, kRetryQueriesKey, 0, 0, kMaxRetries, "repetitions");
  retry.firstPause = std::chrono::milliseconds(
      WholeNumberSetting(settings, kRetryPauseMillisecondsKey, kDefaultRetryPauseMilliseconds, 1,
                         kMaxRetryPauseMilliseconds, "milliseconds"));
  return retry;
}

RequestPipeline::RequestPipeline(const LogAndArchive& log, const SettingsCollection& settings,
                                 platform::HttpTransport* transport)
    : log_(log), settings_(settings), httpTransport_(transport) {}

std::optional<std::string> RequestPipeline::SendRequest(
    const std::string& uri, const std::string& path, const api::xml::MessageObject& requestType,
    const AnswerClasses& answerClasses, const AnswerHook& answerHook, Repetition repetition) const noexcept {
  ForgetLastFailure();
  try {
    // The request entry is the timestamp followed by the request text, the
    // two written as pieces of one entry, so that a large submission is
    // neither copied nor shifted for its log entry. An entry that cannot be
    // written ends the operation here: nothing has been sent yet.
    std::string requestText = api::xml::WriteMessage(requestType);
    if (ReadSwitch(settings_, kCheckBeforeSending)) request_rules::CheckRequestSize(requestText.size());
    const std::string timestamp = log_.GetLogTimeStamp(kLogTimeStampFormat);
    const std::string_view requestEntry[] = {timestamp, requestText};
    log_.Log(requestEntry);

    platform::HttpTransportOptions options = TransportOptionsFrom(settings_);
    const RetrySettings retry = repetition == Repetition::SafeToRepeat ? RetrySettingsFrom(settings_) : RetrySettings{};
    platform::HttpRequest request;
    request.url = uri + path;
    request.headers = {{"Accept", std::string(kXmlMediaType)},
                       {"Content-Type", std::string(kXmlMediaType)}};
    // The body is the request text's UTF-8 bytes, the very text just logged.
    request.body = std::move(requestText);

    std::unique_ptr<api::xml::MessageObject> answer =
        GetResponse(std::move(request), options, answerClasses, retry);
    if (!answer) {
      return std::nullopt;  // the transport failure is in the log
    }
    answerHook(answer);
    if (!answer) {
      throw PipelineError("The answer was dropped while it was post-processed", FailureKind::Other);
    }
    return api::xml::WriteMessage(*answer);
  } catch (const std::exception& failure) {
    log_.LogOperationFailure(failure.what(), FailureKindOf(failure));
  } catch (...) {
    log_.LogOperationFailure("The request failed for an unknown reason", FailureKind::Other);
  }
  return std::nullopt;
}

std::unique_ptr<api::xml::MessageObject> RequestPipeline::GetResponse(
    platform::HttpRequest request, const platform::HttpTransportOptions& options,
    const AnswerClasses& answerClasses, const RetrySettings& retry) const {
  platform::HttpTransport& transport =
      httpTransport_ != nullptr ? *httpTransport_ : platform::DefaultHttpTransport();
  // From here on the request may reach the service: a failure is one in
  // transit, unless the transport refused the request before sending it.
  NoteRequestSent(true);
  platform::HttpResult result = PostWithRetries(transport, request, options, retry);
  request.body.clear();
  request.body.shrink_to_fit();  // the request text is not needed any more

  if (const auto* failure = std::get_if<platform::HttpFailure>(&result)) {
    switch (failure->kind) {
      case platform::HttpFailureKind::Transport: {
        // No answer at all: the description of the innermost cause, as it
        // stands, without a timestamp.
        const std::string_view entry[] = {failure->description};
        log_.ReportFailure(entry, failure->description, FailureKindOfCause(failure->cause));
        return nullptr;
      }
      case platform::HttpFailureKind::InvalidRequest:
        NoteRequestSent(false);
        throw PipelineError("The request cannot be sent to " + Quoted(request.url) + ": " +
                                failure->description,
                            FailureKind::Configuration);
      case platform::HttpFailureKind::Body:
        throw PipelineError("The answer body from " + Quoted(request.url) +
                                " could not be read: " + failure->description,
                            FailureKindOfCause(failure->cause));
    }
    throw PipelineError("The transport failed: " + failure->description, FailureKindOfCause(failure->cause));
  }

  const auto& response = std::get<platform::HttpResponse>(result);
  const std::string text = GetAndLogResponseString(response);
  if (IsSuccessStatus(response.statusCode)) {
    try {
      return api::xml::ReadMessage(text, *answerClasses.success);
    } catch (const std::exception& failure) {
      throw PipelineError("The answer (" + StatusText(response) + ") does not read as " +
                              std::string(answerClasses.success->name) + ": " + failure.what(),
                          FailureKind::UnreadableAnswer);
    }
  }
  // An error status: the general exception answer first, then the general
  // error answer.
  std::string exceptionFailure;
  try {
    return api::xml::ReadMessage(text, *answerClasses.exception);
  } catch (const std::exception& failure) {
    exceptionFailure = failure.what();
  }
  try {
    return api::xml::ReadMessage(text, *answerClasses.error);
  } catch (const std::exception& failure) {
    throw PipelineError("The answer (" + StatusText(response) + ") reads neither as " +
                        std::string(answerClasses.exception->name) + " (" + exceptionFailure +
                        ") nor as " + std::string(answerClasses.error->name) + " (" +
                            failure.what() + ")",
                        FailureKind::UnreadableAnswer);
  }
}

platform::HttpResult RequestPipeline::PostWithRetries(platform::HttpTransport& transport,
                                                      const platform::HttpRequest& request,
                                                      const platform::HttpTransportOptions& options,
                                                      const RetrySettings& retry) const {
  std::chrono::milliseconds pause = retry.firstPause;
  for (long attempt = 1;; ++attempt) {
    platform::HttpResult result = transport.Post(request, options);
    if (attempt > retry.retries || !CallsForRepetition(result)) return result;
    log_.LogNotice(" Attempt " + std::to_string(attempt) + " of " + std::to_string(retry.retries + 1) +
                   " got no usable answer (" + Outcome(result) + "); the request goes again in " +
                   std::to_string(pause.count()) + " ms");
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(kMaxRetryPauseMilliseconds));
  }
}

std::string RequestPipeline::GetAndLogResponseString(const platform::HttpResponse& response) const {
  std::string prettyBody;
  try {
    prettyBody = api::xml::PrettyPrint(api::xml::DecodeResponseText(response.body));
  } catch (const platform::XmlLimitError& failure) {
    throw PipelineError("The answer body (" + StatusText(response) + ", " +
                        std::to_string(response.body.size()) + " bytes) is beyond what an answer may hold: " +
                            failure.what(),
                        FailureKind::UnreadableAnswer);
  } catch (const std::exception& failure) {
    throw PipelineError("The answer body (" + StatusText(response) + ", " +
                            std::to_string(response.body.size()) + " bytes) is not XML: " + failure.what(),
                        FailureKind::UnreadableAnswer);
  }
  log_.ProcessStatusCodeForLogger(response.statusCode, response.reasonPhrase, response.contentLength,
                                  prettyBody);
  return prettyBody;
}

}  // namespace kelvo::Communication::Common
