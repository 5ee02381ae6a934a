#pragma once
// Which kind of failure an error raised by an operation is (OperationFailure.h),
// judged by its class: the one place that knows which error classes of the
// core, the message model and the platform mean what to a host.
#include <exception>

#include "communication/OperationFailure.h"

namespace kelvo::Communication::Common {

FailureKind FailureKindOf(const std::exception& failure) noexcept;

}  // namespace kelvo::Communication::Common
