/*
 * Defines the two boundary helpers that need no template: the last failure as a host string, and a
 * failure's kind.
 */
#include "entry/Containment.h"

#include "communication/FailureKindOf.h"
#include "entry/Marshal.h"

namespace kelvo::entry {

char* LastErrorResultString() noexcept {
  try {
    return ToResultString(Communication::Common::LastFailure());
  } catch (...) {
    return nullptr;
  }
}

Communication::Common::FailureKind BoundaryFailureKind(const std::exception& failure) noexcept {
  // Entry-layer argument errors are checked first; every other exception is classified by
  // FailureKindOf.
  if (dynamic_cast<const ArgumentError*>(&failure) != nullptr) {
    return Communication::Common::FailureKind::BadArgument;
  }
  return Communication::Common::FailureKindOf(failure);
}

}  // namespace kelvo::entry
