#pragma once
// Captures what the process writes to standard output for the life of the
// object (the console echo of the log entries). Released also when a test
// ends early on a failed assertion, so that the next capture can start.
// GoogleTest reports failures on standard output too: once the test has
// failed, what was captured goes on to standard error, for the reader of the
// failure.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

namespace kelvo::test {

class ConsoleCapture {
 public:
  ConsoleCapture() { testing::internal::CaptureStdout(); }
  ~ConsoleCapture() {
    if (!taken_) Take();
  }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  // Ends the capture and returns what was written.
  std::string Take() {
    taken_ = true;
    std::string captured = testing::internal::GetCapturedStdout();
    if (testing::Test::HasFailure()) std::cerr << captured;
    return captured;
  }

 private:
  bool taken_ = false;
};

}  // namespace kelvo::test
