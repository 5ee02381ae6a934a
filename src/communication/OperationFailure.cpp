#include "communication/OperationFailure.h"

namespace kelvo::Communication::Common {

namespace {
thread_local std::optional<std::string> lastFailure;
}  // namespace

void ForgetLastFailure() noexcept { lastFailure.reset(); }

void RememberLastFailure(std::string_view message) noexcept {
  try {
    lastFailure.emplace(message);
  } catch (...) {
    lastFailure.reset();
  }
}

const std::optional<std::string>& LastFailure() noexcept { return lastFailure; }

}  // namespace kelvo::Communication::Common
