// What the library offers hosts beside the operations: new request
// identifiers (KelvoNewRequestId).
#include "Kelvo/Communication.h"
#include "communication/RequestIdentifier.h"
#include "entry/Containment.h"
#include "entry/Marshal.h"

namespace {

// Failures here have no communicator to log through: the thread's last
// failure tells them.
void Remember(std::string_view message, kelvo::Communication::Common::FailureKind kind) noexcept {
  kelvo::Communication::Common::RememberLastFailure(message, kind);
}

}  // namespace

extern "C" {

KELVO_EXPORT char* KELVO_CALL KelvoNewRequestId(void) {
  return kelvo::entry::Contained<char*>(
      nullptr,
      [] {
        return kelvo::entry::ToResultString(
            kelvo::Communication::Common::NewRequestIdentifier(kelvo::api::xml::DateTime::UtcNow()));
      },
      Remember);
}

}  // extern "C"
