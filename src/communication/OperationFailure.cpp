#include "communication/OperationFailure.h"

#include <algorithm>
#include <cstring>

namespace kelvo::Communication::Common {

namespace {

// The text is kept in storage without a destructor: a thread_local that has
// one (a std::string) makes a host's threads hang as they end when the
// library is a DLL built with MinGW, whose thread-exit destructors of C++
// objects deadlock there. A longer message is cut at a character boundary
// and ends in "...".
constexpr std::size_t kLastFailureCapacity = 8192;
constexpr std::string_view kCut = "...";

struct LastFailureText {
  char text[kLastFailureCapacity];
  std::size_t length;
  bool present;
};

thread_local LastFailureText lastFailure{};
thread_local FailureStage lastFailureStage = FailureStage::None;
thread_local bool requestSent = false;

// The longest prefix of message of at most limit bytes that ends between
// two UTF-8 characters.
std::size_t PrefixLength(std::string_view message, std::size_t limit) {
  if (message.size() <= limit) return message.size();
  std::size_t length = limit;
  while (length > 0 && (static_cast<unsigned char>(message[length]) & 0xC0) == 0x80) --length;
  return length;
}

}  // namespace

void ForgetLastFailure() noexcept {
  lastFailure.present = false;
  lastFailure.length = 0;
  lastFailureStage = FailureStage::None;
  requestSent = false;
}

void NoteRequestSent(bool sent) noexcept { requestSent = sent; }

void RememberLastFailure(std::string_view message) noexcept {
  const bool fits = message.size() <= kLastFailureCapacity;
  const std::size_t kept = PrefixLength(message, fits ? kLastFailureCapacity : kLastFailureCapacity - kCut.size());
  std::memcpy(lastFailure.text, message.data(), kept);
  if (!fits) std::memcpy(lastFailure.text + kept, kCut.data(), kCut.size());
  lastFailure.length = fits ? kept : kept + kCut.size();
  lastFailure.present = true;
  lastFailureStage = requestSent ? FailureStage::InTransit : FailureStage::BeforeSending;
}

std::optional<std::string> LastFailure() noexcept {
  if (!lastFailure.present) return std::nullopt;
  try {
    return std::string(lastFailure.text, lastFailure.length);
  } catch (...) {
    return std::nullopt;
  }
}

FailureStage LastFailureStage() noexcept { return lastFailure.present ? lastFailureStage : FailureStage::None; }

}  // namespace kelvo::Communication::Common
