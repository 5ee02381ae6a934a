#include "platform/windows/WinHttpSessions.h"

#include <map>
#include <mutex>
#include <utility>

namespace kelvo::platform::windows {
namespace {

using SessionKey = std::pair<bool, long>;  // TLS 1.2 only, connections per host

HINTERNET OpenSession(const SessionKey& key) {
  // No user agent: the library sends the headers its caller gives.
  const HINTERNET session =
      WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  if (session == nullptr) return session;
  if (key.first) {
    DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
    WinHttpSetOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols);
  }
  DWORD connections = static_cast<DWORD>(key.second < 1 ? 1 : key.second);
  WinHttpSetOption(session, WINHTTP_OPTION_MAX_CONNS_PER_SERVER, &connections, sizeof connections);
  return session;
}

}  // namespace

HINTERNET SessionFor(const HttpTransportOptions& options) {
  static std::mutex guard;
  // Never closed: closing WinHTTP handles while the library unloads can
  // hang the host, and the process's end releases them anyway.
  static std::map<SessionKey, HINTERNET> sessions;
  const SessionKey key{options.tls12Only, options.maxConnectionsPerHost};
  const std::lock_guard lock(guard);
  auto found = sessions.find(key);
  if (found != sessions.end()) return found->second;
  const HINTERNET session = OpenSession(key);
  if (session != nullptr) sessions.emplace(key, session);
  return session;
}

}  // namespace kelvo::platform::windows
