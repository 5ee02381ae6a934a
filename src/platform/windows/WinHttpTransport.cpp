// POST over WinHTTP: exact headers, TLS 1.2 pinning and the connection limit
// (on the session, WinHttpSessions.cpp), expect-continue, connect and
// whole-exchange time limits, error statuses with their body, kept-alive
// connections reused through the process's session, and a CA bundle that
// replaces the system's roots: the server's chain is checked against it when
// the connection stands and before the request goes out.
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/HttpHeaderCheck.h"
#include "platform/HttpTransport.h"
#include "platform/windows/CaBundle.h"
#include "platform/windows/SystemError.h"
#include "platform/windows/WideText.h"
#include "platform/windows/WinHttpSessions.h"

namespace kelvo::platform {
namespace {

using windows::WinHttpHandle;
using Clock = std::chrono::steady_clock;

// Each WinHttpReadData call in ReadAnswer asks for at most this many bytes. Near the response
// limit it asks for fewer.
constexpr std::size_t kReadPiece = 64 * 1024;

// The parts of the request URL in the UTF-16 form that WinHttpConnect and WinHttpOpenRequest take.
// hostPort is the UTF-8 "host:port" that appears in every failure message.
struct Address {
  std::wstring host;
  INTERNET_PORT port = 0;
  bool secure = false;
  std::wstring pathAndQuery;
  std::string hostPort;  // for messages
};

std::optional<Address> ParseAddress(const std::string& url, std::string& why) {
  std::wstring wide;
  try {
    wide = windows::WideFromUtf8(url);
  } catch (const std::exception&) {
    why = "it is not valid UTF-8";
    return std::nullopt;
  }
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  // A non-zero length with a null pointer makes WinHttpCrackUrl point the lpsz fields into wide
  // instead of copying. Because of this, wide must stay alive until the assigns below have copied
  // the parts out.
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength =
      static_cast<DWORD>(-1);
  if (wide.empty() || !WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts)) {
    why = "it is no absolute address";
    return std::nullopt;
  }
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
    why = "only http:// and https:// addresses are supported";
    return std::nullopt;
  }
  if (parts.dwHostNameLength == 0) {
    why = "it names no host";
    return std::nullopt;
  }
  Address address;
  address.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  address.port = parts.nPort;
  address.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  address.pathAndQuery.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  address.pathAndQuery.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (address.pathAndQuery.empty()) address.pathAndQuery = L"/";
  address.hostPort = windows::Utf8FromWide(address.host) + ":" + std::to_string(address.port);
  return address;
}

// The CA bundles read so far, by path; read once per process, as a curl
// handle would keep its loaded bundle.
std::shared_ptr<const windows::CaBundle> BundleFor(const std::string& path) {
  static std::mutex guard;
  static std::map<std::string, std::shared_ptr<const windows::CaBundle>> bundles;
  const std::lock_guard lock(guard);
  // For a new path, bundles[path] inserts an empty pointer. If the CaBundle constructor throws,
  // that empty entry stays, and the next call for the same path tries to read the file again.
  auto& bundle = bundles[path];
  // The bundle is built while the lock is held, so two threads asking for the same new path read
  // the file only once.
  if (!bundle) bundle = std::make_shared<const windows::CaBundle>(path);
  return bundle;
}

// What the status callback learns while WinHTTP connects and sends.
struct Exchange {
  // A null bundle means OnStatus checks no certificate. connected and requestSent feed Stage.
  // untrusted is set only when OnStatus has closed the request handle.
  const windows::CaBundle* bundle = nullptr;
  std::wstring serverName;
  bool connected = false;
  bool requestSent = false;
  std::optional<std::string> untrusted;  // why the bundle refused the server
};

// Receives the Exchange pointer that Post stores through WINHTTP_OPTION_CONTEXT_VALUE. The pointer
// is null until that option is set. Post reads the fields set here only after WinHttpSendRequest
// returns.
void CALLBACK OnStatus(HINTERNET request, DWORD_PTR context, DWORD status, LPVOID, DWORD) {
  auto* exchange = reinterpret_cast<Exchange*>(context);
  if (exchange == nullptr) return;
  if (status == WINHTTP_CALLBACK_STATUS_CONNECTED_TO_SERVER) exchange->connected = true;
  if (status == WINHTTP_CALLBACK_STATUS_REQUEST_SENT) exchange->requestSent = true;
  // At SENDING_REQUEST the TLS handshake has finished, so the server certificate can be queried,
  // but no request byte has been written yet. This also sets connected, even if no
  // CONNECTED_TO_SERVER notification came first.
  if (status != WINHTTP_CALLBACK_STATUS_SENDING_REQUEST || exchange->bundle == nullptr) return;
  exchange->connected = true;
  PCCERT_CONTEXT certificate = nullptr;
  DWORD size = sizeof certificate;
  std::string why = "the server presented no certificate";
  // The certificate context returned by the query is freed right after the check. why keeps its
  // default text when the query fails or yields no certificate.
  if (WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &certificate, &size) && certificate != nullptr) {
    const bool trusted = exchange->bundle->Trusts(certificate, exchange->serverName, why);
    CertFreeCertificateContext(certificate);
    if (trusted) return;
  }
  // Closing the request handle here cancels the send: no request byte goes
  // to a server the bundle does not trust.
  exchange->untrusted = why;
  WinHttpCloseHandle(request);
}

// The short cause that opens every failure message. Any code not listed becomes
// "TransportFailure". IsTlsError compares against the exact text "SecureChannelFailure", so
// renaming it changes what Stage reports.
const char* CauseName(DWORD error) {
  switch (error) {
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: return "NameResolutionFailure";
    case ERROR_WINHTTP_CANNOT_CONNECT: return "ConnectFailure";
    case ERROR_WINHTTP_TIMEOUT: return "Timeout";
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED: return "SecureChannelFailure";
    case ERROR_WINHTTP_CONNECTION_ERROR: return "ConnectionClosed";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
    case ERROR_WINHTTP_HEADER_NOT_FOUND: return "ProtocolError";
    case ERROR_NOT_ENOUGH_MEMORY: return "OutOfMemory";
    default: return "TransportFailure";
  }
}

// Builds a message such as "Timeout: <system text> (connecting to host:443)", looking up the
// system text in winhttp.dll's messages.
HttpFailure Failure(HttpFailureKind kind, DWORD error, const std::string& stage) {
  return HttpFailure{kind, std::string(CauseName(error)) + ": " +
                               windows::SystemErrorText(error, L"winhttp.dll") + " (" + stage + ")"};
}

bool IsTlsError(DWORD error) { return std::string_view(CauseName(error)) == "SecureChannelFailure"; }

// Name-resolution and TLS errors win outright. Otherwise the flags place the failure in the order
// of the exchange. Example: ERROR_WINHTTP_CANNOT_CONNECT before any connection gives "connecting
// to host:443". A timeout after the send gives "waiting for the answer of host:443".
std::string Stage(const Exchange& exchange, DWORD error, const std::string& hostPort) {
  if (error == ERROR_WINHTTP_NAME_NOT_RESOLVED) return "resolving the host of " + hostPort;
  if (IsTlsError(error)) return "TLS handshake with " + hostPort;
  if (!exchange.connected) return "connecting to " + hostPort;
  if (!exchange.requestSent) return "sending the request to " + hostPort;
  return "waiting for the answer of " + hostPort;
}

// The result is capped at 0x7FFFFFFF because Post passes it to WinHttpSetTimeouts as an int.
// Example: 30 gives 30000, and 3,000,000 gives 2147483647.
DWORD Milliseconds(long seconds) {
  if (seconds <= 0) return 0;  // WinHTTP: 0 is no limit
  return static_cast<DWORD>(std::min<long long>(static_cast<long long>(seconds) * 1000, 0x7FFFFFFF));
}

// Content-Length and Expect from the caller are dropped whatever their case. WinHTTP derives the
// length from the body size Post passes, and Expect is added only when the option asks for it and
// the body is not empty. Invalid UTF-8 throws, and Post reports that as InvalidHeader.
std::wstring HeaderBlock(const HttpRequest& request, const HttpTransportOptions& options) {
  std::string block;
  for (const auto& [name, value] : request.headers) {
    if (EqualsIgnoreCase(name, "Content-Length") || EqualsIgnoreCase(name, "Expect")) continue;
    block += name + ": " + value + "\r\n";
  }
  if (options.expectContinue && !request.body.empty()) block += "Expect: 100-continue\r\n";
  return windows::WideFromUtf8(block);
}

// The first call, with no buffer, only learns the size in bytes. Any error other than
// ERROR_INSUFFICIENT_BUFFER, such as a missing header, yields nullopt. On success the second call
// sets size without the terminator, so the resize trims it.
std::optional<std::wstring> QueryText(HINTERNET request, DWORD what) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size, WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
  std::wstring text(size / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size,
                           WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  text.resize(size / sizeof(wchar_t));
  return text;
}

// Returns -1 when the header is absent, empty, longer than 18 characters or has a non-digit. At
// most 18 digits stay below the int64 maximum, so the loop cannot overflow. Example: "1024" gives
// 1024, and "12a" gives -1.
std::int64_t ContentLength(HINTERNET request) {
  const auto text = QueryText(request, WINHTTP_QUERY_CONTENT_LENGTH);
  if (!text || text->empty() || text->size() > 18) return -1;
  std::int64_t length = 0;
  for (const wchar_t c : *text) {
    if (c < L'0' || c > L'9') return -1;
    length = length * 10 + (c - L'0');
  }
  return length;
}

// Holds no state of its own. Sessions and CA bundles live in process-wide maps.
class WinHttpTransport final : public HttpTransport {
 public:
  HttpResult Post(const HttpRequest& request, const HttpTransportOptions& options) override;

 private:
  static std::variant<HttpResponse, HttpFailure> ReadAnswer(HINTERNET handle, const Address& address,
                                                            const HttpTransportOptions& options,
                                                            std::optional<Clock::time_point> deadline);
};

// The URL, the headers and the body size are checked before any network work, so these faults come
// back as InvalidRequest. Everything after that fails as Transport, or as Body while the answer is
// read.
HttpResult WinHttpTransport::Post(const HttpRequest& request, const HttpTransportOptions& options) {
  std::string why;
  const std::optional<Address> address = ParseAddress(request.url, why);
  if (!address) {
    return HttpFailure{HttpFailureKind::InvalidRequest,
                       "InvalidAddress: the service address \"" + request.url + "\" cannot be used: " + why};
  }
  for (const auto& [name, value] : request.headers) {
    if (auto failure = CheckHeader(name, value)) return std::move(*failure);
  }
  // WinHttpSendRequest takes the body length as a DWORD, so a larger body cannot be sent in one
  // call.
  if (request.body.size() > 0xFFFFFFFFu) {
    return HttpFailure{HttpFailureKind::InvalidRequest, "RequestTooLarge: the request body exceeds 4 GB"};
  }
  std::shared_ptr<const windows::CaBundle> bundle;
  // The bundle applies only to https and is not loaded for http. A bundle that cannot be read
  // fails the call before any connection is made.
  if (options.caBundlePath && address->secure) {
    try {
      bundle = BundleFor(*options.caBundlePath);
    } catch (const std::exception& error) {
      return HttpFailure{HttpFailureKind::Transport, std::string("TrustFailure: ") + error.what() +
                                                         " (before connecting to " + address->hostPort + ")"};
    }
  }
  std::optional<Clock::time_point> deadline;
  // The whole-exchange deadline. ReadAnswer uses it to shrink the receive timeout before each
  // read.
  if (options.requestTimeoutSeconds > 0) deadline = Clock::now() + std::chrono::seconds(options.requestTimeoutSeconds);

  const HINTERNET session = windows::SessionFor(options);
  if (session == nullptr) return Failure(HttpFailureKind::Transport, GetLastError(), "opening a WinHTTP session");
  // WinHttpConnect does no network I/O. The real connection happens inside WinHttpSendRequest.
  const WinHttpHandle connection(WinHttpConnect(session, address->host.c_str(), address->port, 0));
  if (!connection) return Failure(HttpFailureKind::Transport, GetLastError(), "connecting to " + address->hostPort);
  // Closed by the callback when the bundle refuses the server; released here
  // otherwise.
  HINTERNET handle = WinHttpOpenRequest(connection.Get(), L"POST", address->pathAndQuery.c_str(), nullptr,
                                        WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                        address->secure ? WINHTTP_FLAG_SECURE : 0);
  if (handle == nullptr) return Failure(HttpFailureKind::Transport, GetLastError(), "preparing the request");

  // exchange lives in this frame and OnStatus reaches it through the context value, so it must
  // outlive WinHttpSendRequest.
  Exchange exchange;
  exchange.bundle = bundle.get();
  exchange.serverName = address->host;
  WinHttpHandle owned(handle);
  // Resolve and connect take connectMs; send and receive take exchangeMs. A limit of 0 or less
  // becomes 0, which means no limit.
  const DWORD connectMs = Milliseconds(options.connectTimeoutSeconds);
  const DWORD exchangeMs = Milliseconds(options.requestTimeoutSeconds);
  WinHttpSetTimeouts(handle, static_cast<int>(connectMs), static_cast<int>(connectMs), static_cast<int>(exchangeMs),
                     static_cast<int>(exchangeMs));
  // Redirects are never followed, so a 3xx answer comes back to the caller as an ordinary status.
  DWORD noRedirects = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  WinHttpSetOption(handle, WINHTTP_OPTION_REDIRECT_POLICY, &noRedirects, sizeof noRedirects);
  if (bundle) {
    // WinHTTP knows only the system's roots; the bundle's check replaces
    // that one in the callback.
    DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
    WinHttpSetOption(handle, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags);
  }
  // Only the connect and send notifications reach OnStatus. The callback is registered before the
  // context, and OnStatus ignores calls whose context is still null.
  WinHttpSetStatusCallback(handle, OnStatus,
                           WINHTTP_CALLBACK_FLAG_SEND_REQUEST | WINHTTP_CALLBACK_FLAG_CONNECT_TO_SERVER, 0);
  // WinHttpSetOption takes the pointer's value for the context, not the
  // pointer to it.
  DWORD_PTR context = reinterpret_cast<DWORD_PTR>(&exchange);
  WinHttpSetOption(handle, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context);

  std::wstring headers;
  try {
    headers = HeaderBlock(request, options);
  } catch (const std::exception&) {
    return HttpFailure{HttpFailureKind::InvalidRequest, "InvalidHeader: a header is not valid UTF-8 text"};
  }
  const BOOL sent =
      WinHttpSendRequest(handle, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                         static_cast<DWORD>(headers.size()), const_cast<char*>(request.body.data()),
                         static_cast<DWORD>(request.body.size()), static_cast<DWORD>(request.body.size()), 0);
  // The error is read right after the send, before the calls below can change GetLastError.
  const DWORD sendError = sent ? 0 : GetLastError();
  // untrusted is checked before sent because a handle closed by the callback makes the send fail,
  // and the trust reason explains that failure. Forget stops owned from closing the handle a
  // second time.
  if (exchange.untrusted) {
    owned.Forget();  // the callback closed it
    return HttpFailure{HttpFailureKind::Transport, "TrustFailure: " + *exchange.untrusted + " (TLS handshake with " +
                                                       address->hostPort + "; checked against the CA bundle)"};
  }
  if (!sent) return Failure(HttpFailureKind::Transport, sendError, Stage(exchange, sendError, address->hostPort));
  // A successful send means the request went out even if REQUEST_SENT was not reported, so a later
  // failure is staged as waiting for the answer.
  exchange.requestSent = true;
  if (!WinHttpReceiveResponse(handle, nullptr)) {
    const DWORD error = GetLastError();
    return Failure(HttpFailureKind::Transport, error, Stage(exchange, error, address->hostPort));
  }
  return ReadAnswer(handle, *address, options, deadline);
}

// Every status, error statuses included, comes back as an HttpResponse with its body. Only
// transport faults and an oversized body become an HttpFailure.
std::variant<HttpResponse, HttpFailure> WinHttpTransport::ReadAnswer(HINTERNET handle, const Address& address,
                                                                     const HttpTransportOptions& options,
                                                                     std::optional<Clock::time_point> deadline) {
  HttpResponse response;
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!WinHttpQueryHeaders(handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                           &status, &size, WINHTTP_NO_HEADER_INDEX)) {
    return Failure(HttpFailureKind::Transport, GetLastError(), "reading the status line of " + address.hostPort);
  }
  response.statusCode = static_cast<int>(status);
  if (const auto reason = QueryText(handle, WINHTTP_QUERY_STATUS_TEXT)) response.reasonPhrase = windows::Utf8FromWide(*reason);
  response.contentLength = ContentLength(handle);
  const std::string stage = "reading the answer body from " + address.hostPort;
  // The reservation is capped at maxResponseBytes and at 16 MiB (16,777,216), so a large claimed
  // Content-Length cannot force a huge allocation up front.
  if (response.contentLength > 0) {
    response.body.reserve(static_cast<std::size_t>(
        std::min<std::int64_t>(response.contentLength, std::min<std::size_t>(options.maxResponseBytes, 16u << 20))));
  }
  for (;;) {
    if (deadline) {
      // Each read's receive timeout is the time left until the deadline, so a slow trickle cannot
      // outlast requestTimeoutSeconds. Example: with 500 ms left, the next read waits at most 500
      // ms.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      if (left <= 0) return Failure(HttpFailureKind::Body, ERROR_WINHTTP_TIMEOUT, stage);
      DWORD receiveMs = static_cast<DWORD>(std::min<long long>(left, 0x7FFFFFFF));
      WinHttpSetOption(handle, WINHTTP_OPTION_RECEIVE_TIMEOUT, &receiveMs, sizeof receiveMs);
    }
    const std::size_t at = response.body.size();
    // Reading goes up to one byte past the limit, which tells a body exactly at the limit from one
    // over it. Example: with a limit of 100, a 100-byte body ends on a read of 0, while a 101-byte
    // body fails as AnswerTooLarge.
    if (at >= options.maxResponseBytes + 1) break;
    const std::size_t piece = std::min(kReadPiece, options.maxResponseBytes + 1 - at);
    // The body grows before the read and shrinks to what was actually read, so it never holds
    // unread bytes.
    response.body.resize(at + piece);
    DWORD read = 0;
    if (!WinHttpReadData(handle, response.body.data() + at, static_cast<DWORD>(piece), &read)) {
      return Failure(HttpFailureKind::Body, GetLastError(), stage);
    }
    response.body.resize(at + read);
    // A successful read of zero bytes marks the end of the body.
    if (read == 0) break;
  }
  if (response.body.size() > options.maxResponseBytes) {
    return HttpFailure{HttpFailureKind::Body, "AnswerTooLarge: the answer body from " + address.hostPort +
                                                  " exceeds the limit of " + std::to_string(options.maxResponseBytes) +
                                                  " bytes"};
  }
  return response;
}

}  // namespace

// A single transport for the process, created on the first call.
HttpTransport& DefaultHttpTransport() {
  static WinHttpTransport transport;
  return transport;
}

}  // namespace kelvo::platform
