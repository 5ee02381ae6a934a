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

// Forgets the last failure; the current operation's request counts as not
// sent until NoteRequestSent says otherwise.
void ForgetLastFailure() noexcept;
// Tells whether the calling thread's current operation has handed its
// request to the transport, for the stage of a failure remembered later.
void NoteRequestSent(bool sent) noexcept;
// Replaces the last failure by message, at the current operation's stage.
// A message longer than 8 KiB is kept cut, ending in "...".
void RememberLastFailure(std::string_view message) noexcept;
// A copy of the last failure; none without memory for the copy.
std::optional<std::string> LastFailure() noexcept;
// FailureStage::None when there is no last failure.
FailureStage LastFailureStage() noexcept;

}  // namespace kelvo::Communication::Common
