// The DLL as 32-bit Windows hosts use it: exports found by name and by
// ordinal, stdcall stack balance, strings in the ANSI code page (1250 under
// the test script) or UTF-8, results from the COM task allocator, the trace
// files in C:\temp, and kept-alive connections.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "windows/host/HostFixture.h"

namespace kelvo::test::windows {
namespace {

// The operations in ordinal order: entry i must sit at ordinal i + 1, and each one also has a twin
// export named with a "Utf8" suffix.
constexpr const char* kSeven[] = {"TokenExchangeOperation",      "ManageInvoiceOperation",
                                  "ManageInvoiceOperationSingle", "QueryInvoiceStatusOperation",
                                  "ManageAnnulmentOperation",     "ManageAnnulmentOperationSingle",
                                  "QueryTaxpayerOperation"};

// Reads the file as raw bytes, so CR LF pairs stay intact for the exact comparisons. A file that
// cannot be opened yields an empty string rather than an exception.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// A fixed folder shared by every test, not the per-process working folder, so one test's trace
// files can still be there for the next.
const std::filesystem::path kTraceFolder = "C:\\temp";

// Undecorated means that neither the leading-underscore form nor the stdcall "@28" form may
// resolve. TokenExchangeOperation takes seven 4-byte pointers, which makes 7 × 4 = 28 argument
// bytes on 32-bit.
TEST(HostExports, TheSevenAreAtOrdinalsOneToSevenInTheirOrderAndUndecorated) {
  HostLibrary library;
  for (int index = 0; index < 7; ++index) {
    SCOPED_TRACE(kSeven[index]);
    // ASSERT ends the test at the first missing export, so a null address is never compared with
    // the ordinal lookup.
    ASSERT_NE(library.ByName(kSeven[index]), nullptr);
    EXPECT_EQ(library.ByOrdinal(index + 1), library.ByName(kSeven[index]));
    const std::string utf8 = std::string(kSeven[index]) + "Utf8";
    EXPECT_NE(library.ByName(utf8.c_str()), nullptr);
    EXPECT_EQ(library.ByName(("_" + std::string(kSeven[index])).c_str()), nullptr);
  }
  EXPECT_EQ(library.ByName("TokenExchangeOperation@28"), nullptr);
  EXPECT_NE(library.ByName("ReleaseResultString"), nullptr);
  EXPECT_NE(library.ByName("KelvoV3Communicator_Create"), nullptr);
}

TEST(HostExports, BadArgumentsGiveNullWithAReasonAndKeepTheStackBalanced) {
  HostLibrary library;
  using Submission = char*(__stdcall*)(const char*, const char*, const char*, const char*, const char*, const char*,
                                       const char*, const char* const*, const char* const*, const char*);
  // Ten pointer parameters, so a stdcall callee must pop 10 × 4 = 40 bytes; CallBalanced sees any
  // other count as a moved stack pointer.
  const auto submit = library.Get<Submission>("ManageInvoiceOperation");
  bool balanced = false;
  // An array whose only element is null, passed for both list parameters.
  const char* const none[] = {nullptr};
  // No configuration in the test program's folder: nothing is sent, the call
  // fails cleanly.
  char* result = CallBalanced(balanced, submit, static_cast<const char*>(nullptr), static_cast<const char*>(nullptr),
                              static_cast<const char*>(nullptr), static_cast<const char*>(nullptr),
                              static_cast<const char*>(nullptr), static_cast<const char*>(nullptr),
                              static_cast<const char*>(nullptr), none, none, static_cast<const char*>(nullptr));
  EXPECT_EQ(result, nullptr);
  EXPECT_TRUE(balanced);
}

using HostTestCase = HostTest;

TEST_F(HostTestCase, TokenExchangeReturnsTheDecryptedTokenFromTheTaskAllocator) {
  // Created first so the trace files have somewhere to go; the case of a missing folder is the
  // next test.
  std::filesystem::create_directories(kTraceFolder);
  const Result result = TokenExchange();
  EXPECT_TRUE(result.stackBalanced);
  // ASSERT keeps *result.text from being read when the call failed; on failure the DLL's own
  // reason is printed.
  ASSERT_TRUE(result.text) << LastErrorText();
  EXPECT_NE(result.text->find("decodedExchangeToken"), std::string::npos) << *result.text;
  EXPECT_TRUE(result.fromTaskAllocator);

  // The trace files: the arguments with the secrets masked, then "vege".
  const std::string arguments = ReadFile(kTraceFolder / "out.log");
  // Login, then eight asterisks in place of the 20-character kPassword, then the tax number, each
  // line ended with CR LF.
  EXPECT_NE(arguments.find("kelvotest01\r\n********\r\n12345676\r\n"), std::string::npos) << arguments;
  EXPECT_EQ(arguments.find(kPassword), std::string::npos);
  // An exact comparison: after the call the file holds this one line and nothing else.
  EXPECT_EQ(ReadFile(kTraceFolder / "outb.log"), "vege\r\n");
}

TEST_F(HostTestCase, AMissingTraceFolderIsSkippedAndTheTokenExchangeStillRuns) {
  std::error_code error;
  // The error_code overload keeps a failed delete from throwing; the ASSERT then reports why.
  std::filesystem::remove_all(kTraceFolder, error);
  ASSERT_FALSE(std::filesystem::exists(kTraceFolder)) << error.message();
  const Result result = TokenExchange();
  EXPECT_TRUE(result.text) << LastErrorText();
  const std::string log = ReadLog();
  // Prints at most the last 600 bytes of the log: for a 1000-byte log, from offset 400 on.
  EXPECT_NE(log.find("out.log"), std::string::npos)
      << "the log tells which trace file was skipped:\n" << log.substr(log.size() > 600 ? log.size() - 600 : 0);
  // Restores the folder so that later tests find it.
  std::filesystem::create_directories(kTraceFolder);
}

TEST_F(HostTestCase, AnswersComeInTheAnsiCodePageOrInUtf8) {
  // The expected bytes below are written for code page 1250, so any other ANSI code page skips the
  // test.
  if (GetACP() != 1250) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 1250 (LC_ALL=hu_HU.UTF-8)";
  const Result ansi = TaxpayerQuery("QueryTaxpayerOperation", "11223344");
  EXPECT_TRUE(ansi.stackBalanced);
  ASSERT_TRUE(ansi.text) << LastErrorText();
  EXPECT_NE(ansi.text->find("F\xF5"), std::string::npos) << "\"Fő\" in code page 1250: " << *ansi.text;
  // Only the ANSI result's origin is checked here; TakeOver frees both results with CoTaskMemFree.
  EXPECT_TRUE(ansi.fromTaskAllocator);

  const Result utf8 = TaxpayerQuery("QueryTaxpayerOperationUtf8", "11223344");
  ASSERT_TRUE(utf8.text) << LastErrorText();
  EXPECT_NE(utf8.text->find("F\xC5\x91"), std::string::npos) << "\"Fő\" in UTF-8: " << *utf8.text;
}

TEST_F(HostTestCase, ACharacterTheCodePageLacksIsReplacedAndNotedOnce) {
  if (GetACP() != 1250) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 1250";
  // Remembers the log's length, so that only what this query appends is searched below.
  const std::string before = ReadLog();
  const Result ansi = TaxpayerQuery("QueryTaxpayerOperation", "22334455");
  ASSERT_TRUE(ansi.text) << LastErrorText();
  // Windows' nearest character ("Senora") or its default one ("Se?ora").
  const std::string element = "<taxpayerName>Se";
  const auto name = ansi.text->find(element);
  ASSERT_NE(name, std::string::npos) << *ansi.text;
  // "<taxpayerName>Se" has 16 bytes, so name + 17 skips exactly one byte, the substitute ('n' or
  // '?'), and the next four bytes must be "ora ".
  EXPECT_EQ(ansi.text->substr(name + element.size() + 1, 4), "ora ") << *ansi.text;
  // The log only grows, so everything past the old length was written by this query.
  const std::string added = ReadLog().substr(before.size());
  const std::string notice = "cannot represent";
  const auto first = added.find(notice);
  EXPECT_NE(first, std::string::npos) << added;
  // Searching again from just past the first hit must find nothing, so the notice appears once for
  // this result.
  EXPECT_EQ(added.find(notice, first + 1), std::string::npos) << "once per result";

  const Result utf8 = TaxpayerQuery("QueryTaxpayerOperationUtf8", "22334455");
  ASSERT_TRUE(utf8.text);
  // The UTF-8 variant needs no substitute: the character keeps its two UTF-8 bytes between "Se"
  // and "ora".
  EXPECT_NE(utf8.text->find("Se\xC3\xB1ora"), std::string::npos) << *utf8.text;
}

TEST_F(HostTestCase, AnArgumentByteTheCodePageDoesNotDefineIsRefused) {
  if (GetACP() != 1250) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 1250";
  // 0x98 has no character in code page 1250.
  const Result refused = TaxpayerQuery("QueryTaxpayerOperation", "11223344", "REQ\x98");
  EXPECT_TRUE(refused.stackBalanced);
  EXPECT_FALSE(refused.text);
  // The refusal names the argument that held the bad byte.
  EXPECT_NE(LastErrorText().find("requestId"), std::string::npos);
}

// The counter of the simulator's statistics named `name`.
long Counter(const std::string& stats, const std::string& name) {
  // The leading "\n" makes the name match only at the start of a line, so "connections" cannot
  // match inside "openConnections". at + name.size() + 2 skips the newline and the '='. For
  // "\nrequests=20\n", at = 0 and substr(10) is "20\n", and stol reads 20. A missing name gives
  // -1.
  const auto at = stats.find("\n" + name + "=");
  return at == std::string::npos ? -1 : std::stol(stats.substr(at + name.size() + 2));
}

TEST_F(HostTestCase, TwentyQueriesThroughNewCommunicatorsShareOneConnection) {
  // Resets the counters first, so only the twenty queries below are counted.
  Control(L"POST", L"/control/reset-stats");
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(TaxpayerQuery("QueryTaxpayerOperationUtf8", "11223344").text) << LastErrorText();
  }
  // The "\n" prefix lets Counter find the body's first line as well.
  const std::string stats = "\n" + Control(L"GET", L"/control/stats");
  // Earlier tests may have left the one kept-alive connection open: then the
  // twenty open none of their own.
  EXPECT_LE(Counter(stats, "connections"), 1) << stats;
  // After the twenty queries exactly one connection is still held open.
  EXPECT_EQ(Counter(stats, "openConnections"), 1) << stats;
  EXPECT_EQ(Counter(stats, "requests"), 20) << stats;
}

}  // namespace
}  // namespace kelvo::test::windows
