/*
 * Serves the control listener by dispatching on the request path with its query removed: it
 * reports and resets the service listener's counters, switches faults and delay in the shared
 * FaultControl, exposes the last recorded service request, and calls the stop callback. The
 * listener's counters are never zeroed; reset-stats stores their current values as bases under
 * mutex_, and stats subtracts those bases.
 */
#include "Control.h"

#include <sstream>

namespace kelvo::simulator {
namespace {

HttpReply Text(int status, std::string body) {
  HttpReply reply;
  reply.status = status;
  reply.contentType = "text/plain;charset=UTF-8";
  reply.body = std::move(body);
  return reply;
}

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

}  // namespace

Control::Control(ServiceRecord& record, FaultControl& faults, const HttpServer& serviceListener,
                 std::function<void()> stop)
    : record_(record), faults_(faults), listener_(serviceListener), stop_(std::move(stop)) {}

HttpReply Control::Handle(const HttpRequest& request) {
  // Only the part before '?' is matched; a target without '?' keeps its whole text because find
  // returns npos.
  const std::string path = request.target.substr(0, request.target.find('?'));
  const bool post = request.method == "POST";
  // health answers any method, as do stats and the last-request paths; the other paths need POST
  // and otherwise fall through to the 404 at the end.
  if (path == "/control/health") return Text(200, "ok\n");
  if (path == "/control/stats") {
    const auto& counters = listener_.Counters();
    std::ostringstream out;
    // Holding mutex_ keeps the three bases consistent with a concurrent reset-stats;
    // openConnections is shown without a base because it is a current level, not a running total.
    std::lock_guard lock(mutex_);
    out << "connections=" << counters.connections - connectionsBase_ << '\n'
        << "openConnections=" << counters.openConnections << '\n'
        << "requests=" << counters.requests - requestsBase_ << '\n'
        << "tlsHandshakeFailures=" << counters.tlsHandshakeFailures - tlsFailuresBase_ << '\n'
        << "fault=" << FaultName(faults_.Current()) << '\n'
        << "delayMs=" << faults_.delayMs << '\n'
        << record_.StatsText();
    return Text(200, out.str());
  }
  if (path == "/control/reset-stats" && post) {
    std::lock_guard lock(mutex_);
    // Example: with 40 connections so far the base becomes 40, and a later stats call seeing 43
    // reports 3.
    connectionsBase_ = listener_.Counters().connections;
    requestsBase_ = listener_.Counters().requests;
    tlsFailuresBase_ = listener_.Counters().tlsHandshakeFailures;
    record_.Reset();
    return Text(200, "ok\n");
  }
  if (path == "/control/fault" && post) {
    std::istringstream words(request.body);
    std::string name;
    long count = -1;
    words >> name;
    // A missing or unreadable count leaves -1, which FaultControl takes as until changed; "chunked
    // 2" sets the mode for two service requests and "chunked 0" turns faults off.
    if (!(words >> count)) count = -1;
    const auto fault = ParseFault(name);
    // An empty body gives an empty name, which matches no mode and gets this 400.
    if (!fault) return Text(400, "unknown fault mode \"" + name + "\"\n");
    faults_.Set(*fault, count);
    return Text(200, "ok\n");
  }
  if (path == "/control/delay" && post) {
    try {
      // stol parses a leading number, so "250" and "250ms" both set 250; a body with no number
      // throws and leaves the delay unchanged.
      faults_.delayMs = std::stol(Trim(request.body));
    } catch (const std::exception&) {
      return Text(400, "expected a number of milliseconds\n");
    }
    return Text(200, "ok\n");
  }
  if (path == "/control/last-request" || path == "/control/last-headers") {
    const auto last = record_.LastRequest();
    // Both paths answer 404 until ServiceRecord has recorded a service request.
    if (!last) return Text(404, "no service request yet\n");
    if (path == "/control/last-request") {
      HttpReply reply = Text(200, last->body);
      reply.contentType = "application/octet-stream";
      return reply;
    }
    std::string out = last->method + " " + last->target + "\n";
    for (const auto& [key, value] : last->headers) out += key + ": " + value + "\n";
    return Text(200, out);
  }
  if (path == "/control/stop" && post) {
    // The stop callback runs before this answer is returned, while the control request is still
    // being handled.
    stop_();
    return Text(200, "stopping\n");
  }
  return Text(404, "unknown control request " + request.method + " " + path + "\n");
}

}  // namespace kelvo::simulator
