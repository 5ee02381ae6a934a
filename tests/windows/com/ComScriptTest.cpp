// VBScript, run by cscript, is a COM client we did not write: it creates
// Communication.v3.Communicator by ProgID, passes its own arrays and
// catches the library's errors with On Error Resume Next.
#include <gtest/gtest.h>

#include "ComTestSupport.h"

namespace kelvo::test::com {
namespace {

TEST(VbScript, TheRoadOfAnInvoiceAndItsErrors) {
  if (SimulatorUrl().empty()) GTEST_SKIP() << "no simulator was started for the tests (KELVO_SIMULATOR_URL)";
  RegisterLibraryOnce();
  const HostFolder host(SimulatorUrl());
  const User user;
  std::string output;
  const DWORD failures =
      RunProgram(L"cscript //nologo \"" + SourcePath("tests/windows/com/InvoiceRoad.vbs") + L"\" " + user.login + L" " +
                     user.password + L" " + user.taxNumber + L" " + user.signKey + L" " + user.exchangeKey,
                 &output);
  EXPECT_EQ(failures, 0u) << output << host.Log();
  EXPECT_EQ(output.find("FAILED"), std::string::npos) << output;
  EXPECT_NE(output.find("ok: Err.Description tells why"), std::string::npos) << output;
}

}  // namespace
}  // namespace kelvo::test::com
