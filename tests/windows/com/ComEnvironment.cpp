// Every test thread of the COM tests is in the multithreaded apartment, as a
// server host's would be; the classes are ThreadingModel "Both", so a
// single-threaded host (VBScript) gets them directly too.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

namespace {

class ComEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
  void TearDown() override { CoUninitialize(); }
};

[[maybe_unused]] ::testing::Environment* const kComEnvironment =
    ::testing::AddGlobalTestEnvironment(new ComEnvironment);

}  // namespace
