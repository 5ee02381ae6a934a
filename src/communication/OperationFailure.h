#pragma once
// The calling thread's last operation failure: why the last operation that
// ended without a result failed, whether it raised an error before its
// request was sent or its failure was logged inside the request pipeline.
// Hosts read it as KelvoLastErrorText. An operation that succeeds leaves
// nothing behind: the entry layer forgets the last failure when a call
// begins, the request pipeline when it starts.
#include <optional>
#include <string>
#include <string_view>

namespace kelvo::Communication::Common {

// Where the last failure happened. A request that failed before it was sent
// never reached the service and may simply be repeated; one that failed on
// its way may have been received (a submission may have been accepted).
enum class FailureStage { None = 0, BeforeSending = 1, InTransit = 2 };

// What the last failure was, so that a host can decide whether to try
// again: the values are those of the host interface (KELVO_ERROR_*).
enum class FailureKind {
  None = 0,
  Configuration = 1,     // a setting missing or unusable, an unusable service address
  BadArgument = 2,       // an argument missing, malformed or naming no member; a wrong exchange key
  Transport = 3,         // no connection, or it broke: the service was not reached or did not finish
  Tls = 4,               // the TLS handshake or the certificate check failed
  Timeout = 5,           // a time limit ran out
  UnreadableAnswer = 6,  // the service answered with something that is no answer of the operation
  LogOrArchive = 7,      // the log or the response archive could not be written
  Other = 8,             // out of memory, or a failure of no kind above
};

// Forgets the last failure; the current operation's request counts as not
// sent until NoteRequestSent says otherwise.
void ForgetLastFailure() noexcept;
// Tells whether the calling thread's current operation has handed its
// request to the transport, for the stage of a failure remembered later.
void NoteRequestSent(bool sent) noexcept;
// Replaces the last failure by message, at the current operation's stage.
// A message longer than 8 KiB is kept cut, ending in "...". kind says what
// the failure was.
void RememberLastFailure(std::string_view message, FailureKind kind) noexcept;
// A copy of the last failure; none without memory for the copy.
std::optional<std::string> LastFailure() noexcept;
// FailureStage::None when there is no last failure.
FailureStage LastFailureStage() noexcept;
// FailureKind::None when there is no last failure.
FailureKind LastFailureKind() noexcept;

}  // namespace kelvo::Communication::Common
