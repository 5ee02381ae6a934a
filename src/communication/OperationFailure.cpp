#include "communication/OperationFailure.h"

namespace kelvo::Communication::Common {

namespace {
thread_local std::optional<std::string> lastFailure;
thread_local FailureStage lastFailureStage = FailureStage::None;
thread_local FailureKind lastFailureKind = FailureKind::None;
thread_local bool requestSent = false;
}  // namespace

void ForgetLastFailure() noexcept {
  lastFailure.reset();
  lastFailureStage = FailureStage::None;
  lastFailureKind = FailureKind::None;
  requestSent = false;
}

void NoteRequestSent(bool sent) noexcept { requestSent = sent; }

void RememberLastFailure(std::string_view message, FailureKind kind) noexcept {
  try {
    lastFailure.emplace(message);
    lastFailureStage = requestSent ? FailureStage::InTransit : FailureStage::BeforeSending;
    lastFailureKind = kind;
  } catch (...) {
    lastFailure.reset();
    lastFailureStage = FailureStage::None;
    lastFailureKind = FailureKind::None;
  }
}

const std::optional<std::string>& LastFailure() noexcept { return lastFailure; }

FailureStage LastFailureStage() noexcept { return lastFailureStage; }

FailureKind LastFailureKind() noexcept { return lastFailureKind; }

}  // namespace kelvo::Communication::Common
