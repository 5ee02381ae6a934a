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

void ForgetLastFailure() noexcept;
// Replaces the last failure by message. Without memory for the copy the last
// failure is forgotten rather than left wrong.
void RememberLastFailure(std::string_view message) noexcept;
const std::optional<std::string>& LastFailure() noexcept;

}  // namespace kelvo::Communication::Common
