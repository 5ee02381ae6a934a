// Failure descriptions of the libcurl transport.
#include "platform/linux/CurlFailure.h"

#include <system_error>

namespace kelvo::platform::curl {

namespace {

// Every TLS-related code, from handshake to certificate and pinning checks, shares one cause name,
// stage text and HttpFailureCause.
bool IsTlsFailure(CURLcode code) {
  switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
      return true;
    default:
      return false;
  }
}

// The name of the cause, in the words of an HTTP client rather than libcurl's.
std::string_view CauseName(CURLcode code) {
  // Checked before the switch, so every TLS code maps to SecureChannelFailure.
  if (IsTlsFailure(code)) return "SecureChannelFailure";
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "NameResolutionFailure";
    case CURLE_COULDNT_CONNECT:
      return "ConnectFailure";
    case CURLE_OPERATION_TIMEDOUT:
      return "Timeout";
    case CURLE_SEND_ERROR:
      return "SendFailure";
    case CURLE_RECV_ERROR:
      return "ReceiveFailure";
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return "ConnectionClosed";
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:  // the address was checked; here the peer spoke no HTTP
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
    case CURLE_BAD_CONTENT_ENCODING:
      return "ProtocolError";
    case CURLE_OUT_OF_MEMORY:
      return "OutOfMemory";
    default:
      return "TransportFailure";
  }
}

// Where the failure arose, by how far the exchange had come.
std::string Stage(const CurlTransferState& state) {
  // Checked in order from the latest stage: once the headers are complete, any failure is placed
  // in the body. After that come resolution, TLS, connecting, sending and waiting.
  if (state.headersComplete) return "reading the answer body from " + state.hostPort;
  if (state.code == CURLE_COULDNT_RESOLVE_HOST || state.code == CURLE_COULDNT_RESOLVE_PROXY) {
    return "resolving the host of " + state.hostPort;
  }
  if (IsTlsFailure(state.code)) return "TLS handshake with " + state.hostPort;
  // A timeout with connected false reads "connecting to host:port". The same timeout after the
  // whole body was uploaded reads "waiting for the answer of host:port".
  if (!state.connected) return "connecting to " + state.hostPort;
  if (!state.requestSent) return "sending the request to " + state.hostPort;
  return "waiting for the answer of " + state.hostPort;
}

// The innermost message: the system error where one is behind the failure,
// libcurl's detailed message otherwise.
std::string InnermostMessage(const CurlTransferState& state, std::string_view curlMessage) {
  // Only codes from socket calls use the OS errno. A zero errno falls back to libcurl's text.
  const bool systemLevel = state.code == CURLE_COULDNT_CONNECT || state.code == CURLE_SEND_ERROR ||
                           state.code == CURLE_RECV_ERROR;
  if (systemLevel && state.osErrno != 0) {
    return std::error_code(static_cast<int>(state.osErrno), std::system_category()).message();
  }
  return std::string(curlMessage);
}

}  // namespace

HttpFailure DescribeCurlFailure(const CurlTransferState& state) {
  // These two limits were enforced by the transfer callbacks and are described in their own words,
  // whatever the curl code.
  if (state.bodyTooLarge) {
    return HttpFailure{HttpFailureKind::Body,
                       "AnswerTooLarge: the answer body from " + state.hostPort +
                           " exceeds the limit of " + std::to_string(state.maxResponseBytes) +
                           " bytes"};
  }
  if (state.outOfMemory) {
    return HttpFailure{HttpFailureKind::Body,
                       "OutOfMemory: the answer body from " + state.hostPort + " could not be stored"};
  }
  // The error buffer, when filled, holds libcurl's detail for this transfer; otherwise the generic
  // text for the code is used.
  const std::string_view curlMessage =
      state.errorBuffer.empty() ? std::string_view(curl_easy_strerror(state.code))
                                : std::string_view(state.errorBuffer);
  const std::string innermost = InnermostMessage(state, curlMessage);
  // For a refused connection this reads "ConnectFailure: <system message> (connecting to
  // host:port; curl error N: <curl message>)".
  std::string description = std::string(CauseName(state.code)) + ": " + innermost + " (" +
                            Stage(state) + "; curl error " +
                            std::to_string(static_cast<int>(state.code));
  // libcurl's text is appended only when the system message replaced it, so it never appears
  // twice.
  if (innermost != curlMessage) description += ": " + std::string(curlMessage);
  description += ")";
  // Resolution, connect, send, receive and every other code fall under Connection.
  const HttpFailureCause cause = IsTlsFailure(state.code)                     ? HttpFailureCause::Tls
                                 : state.code == CURLE_OPERATION_TIMEDOUT ? HttpFailureCause::Timeout
                                                                          : HttpFailureCause::Connection;
  // The kind is Body once the headers were complete, so a failure after a status arrived is told
  // apart from one before it.
  return HttpFailure{state.headersComplete ? HttpFailureKind::Body : HttpFailureKind::Transport,
                     description, cause};
}

}  // namespace kelvo::platform::curl
