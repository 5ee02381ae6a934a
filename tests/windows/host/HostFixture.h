#pragma once
// A host's working folder with its Kelvo.Communication.dll.config pointing at
// the simulator the test script started (KELVO_SIMULATOR_URL, ..._CA and
// ..._CONTROL), and the loaded library. Tests that need the simulator skip
// when the script did not start one.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "windows/host/HostLibrary.h"

namespace kelvo::test::windows {

// The simulator's built-in technical user.
inline constexpr const char* kLogin = "kelvotest01";
inline constexpr const char* kPassword = "Kelvo-Test-Password1";
inline constexpr const char* kTaxNumber = "12345676";
inline constexpr const char* kSignKey = "ce-8f5e-215119fa7dd621DLMRHRLH2S";
inline constexpr const char* kExchangeKey = "CE8F5E215119FA7D";

using TokenExchangeFunction = char*(__stdcall*)(const char*, const char*, const char*, const char*, const char*,
                                                 const char*, const char*);
using TaxpayerQueryFunction = char*(__stdcall*)(const char*, const char*, const char*, const char*, const char*,
                                                 const char*, const char*, const char*, const char*);
using LastErrorTextFunction = char*(__stdcall*)();

// What a host owns: a result to release with CoTaskMemFree.
struct Result {
  std::optional<std::string> text;
  bool fromTaskAllocator = false;  // IMalloc::DidAlloc said so
  bool stackBalanced = false;
};

class HostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;

  static HostLibrary& Library() { return *library_; }
  static const std::filesystem::path& Folder() { return folder_; }
  static std::string ReadLog();

  // Runs the export through its stdcall pointer and takes the result over as
  // a host does.
  static Result TokenExchange(const char* name = "TokenExchangeOperation", const char* password = kPassword);
  static Result TaxpayerQuery(const char* name, const char* queriedTaxNumber, const char* requestId = nullptr);
  static std::string LastErrorText();
  static Result TakeOver(char* result, bool balanced);
  // A new request identifier for each request (the service refuses repeats).
  static std::string NewRequestId();
  // GET or POST on the simulator's control endpoint; the answer's body.
  static std::string Control(const std::wstring& method, const std::wstring& path);

 private:
  static inline HostLibrary* library_ = nullptr;
  static inline std::filesystem::path folder_;
  static inline std::string url_;
};

}  // namespace kelvo::test::windows
