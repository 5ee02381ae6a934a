#pragma once
// The boundary every host call passes: whatever a call raises is caught here,
// written to the log as an operation failure through a communicator, kept as
// the calling thread's last failure, and turned into a failed result.
// Nothing escapes to the host.
#include <exception>
#include <new>
#include <string_view>

#include "communication/OperationFailure.h"

namespace kelvo::entry {

// The calling thread's last failure as a new result string; null when the
// last call succeeded, or there is no memory for the copy.
char* LastErrorResultString() noexcept;

// Reports a failure through communicator (any communicator class with
// LogOperationFailure), or, when there is none (it could not be
// constructed), only as the thread's last failure: then the log path itself
// may be what is missing.
template <class Communicator>
void ReportFailure(const Communicator* communicator, std::string_view message,
                   Communication::Common::FailureKind kind) noexcept {
  if (communicator != nullptr) {
    communicator->LogOperationFailure(message, kind);
  } else {
    Communication::Common::RememberLastFailure(message, kind);
  }
}

// Reports a failure of a call that needs no communicator (request
// identifiers, documents): only as the thread's last failure, there being no
// configured log to write to.
inline void RememberFailure(std::string_view message, Communication::Common::FailureKind kind) noexcept {
  Communication::Common::RememberLastFailure(message, kind);
}

// The kind of a failure raised at the boundary: the host's arguments as the
// entry layer reads them, or whatever the core raised.
Communication::Common::FailureKind BoundaryFailureKind(const std::exception& failure) noexcept;

// Runs `body` and returns its result, or `failed` after handing the message
// and kind of whatever it raised to `report`, a callable taking the message
// and the kind and throwing nothing. The thread's last failure is forgotten first, so it is
// empty after a call that succeeded.
template <class Result, class Body, class Report>
Result Contained(Result failed, Body&& body, Report&& report) noexcept {
  Communication::Common::ForgetLastFailure();
  try {
    return body();
  } catch (const std::bad_alloc&) {
    report("Out of memory while running the operation", Communication::Common::FailureKind::Other);
  } catch (const std::exception& error) {
    report(error.what(), BoundaryFailureKind(error));
  } catch (...) {
    report("Unknown failure while running the operation", Communication::Common::FailureKind::Other);
  }
  return failed;
}

}  // namespace kelvo::entry
