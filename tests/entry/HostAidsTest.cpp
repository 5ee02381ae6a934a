// What hosts get beside the operations: request identifiers of their own
// making (KelvoNewRequestId) and the kind of the last failure
// (KelvoLastErrorKind), by which a host decides whether to try again.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "EntryLibrary.h"
#include "support/HostFolder.h"
#include "support/SimulatorProcess.h"
#include "support/UnusedPort.h"

namespace {

using kelvo::test::HostFolder;
using kelvo::test::Library;
using kelvo::test::SimulatorProcess;
using kelvo::test::Take;

TEST(NewRequestId, FitsTheServicesPatternAndNeverRepeatsAcrossThreads) {
  const auto& lib = Library();
  const std::regex pattern("[0-9]{14}[A-Za-z0-9]{16}");
  std::vector<std::vector<std::string>> made(4);
  std::vector<std::thread> threads;
  for (auto& mine : made) {
    threads.emplace_back([&lib, &mine] {
      for (int i = 0; i < 2000; ++i) mine.push_back(Take(lib, lib.KelvoNewRequestId()).value_or(""));
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<std::string> distinct;
  for (const auto& mine : made) {
    for (const auto& id : mine) {
      ASSERT_TRUE(std::regex_match(id, pattern)) << id;
      distinct.insert(id);
    }
  }
  EXPECT_EQ(distinct.size(), 8000u);
}

// One failure of each kind a host can meet, each told by its own value; a
// call that succeeds clears it.
TEST(LastErrorKind, EachFailureHasItsKind) {
  const auto& lib = Library();
  const auto& u = kelvo::test::DefaultSimulatorUser();
  SimulatorProcess simulator;
  kelvo::test::SimulatorOptions tlsOptions;
  tlsOptions.https = true;
  SimulatorProcess tlsSimulator(tlsOptions);
  HostFolder host(simulator.BaseUrl());
  const auto query = [&](const char* operationText) {
    KelvoV3Communicator* c = lib.KelvoV3Communicator_Create(nullptr);
    const char* ops[] = {operationText, nullptr};
    const char* docs[] = {"<x/>", nullptr};
    auto result = c == nullptr ? std::nullopt
                               : Take(lib, lib.KelvoV3Communicator_ManageInvoiceOperation(
                                               c, "KIND1", u.login.c_str(), u.password.c_str(),
                                               u.taxNumber.c_str(), u.signKey.c_str(), "", "token", ops,
                                               docs, nullptr));
    lib.KelvoV3Communicator_Destroy(c);
    return result;
  };
  struct Case {
    const char* what;
    std::function<void()> arrange;
    const char* operationText;
    int kind;
  };
  const std::string unusedPort = "http://127.0.0.1:" + std::to_string(kelvo::test::UnusedLoopbackPort());
  const Case cases[] = {
      {"a missing operation path", [&] { host.Reconfigure({{"operationManageInvoice", std::nullopt}}); },
       "CREATE", KELVO_ERROR_CONFIGURATION},
      {"an operation text naming no member", [] {}, "create", KELVO_ERROR_BAD_ARGUMENT},
      {"nobody listening", [&] { host.Reconfigure({{"osaUri", unusedPort}}); }, "CREATE",
       KELVO_ERROR_TRANSPORT},
      {"a certificate nobody trusts", [&] { host.Reconfigure({{"osaUri", tlsSimulator.BaseUrl()}}); }, "CREATE",
       KELVO_ERROR_TLS},
      {"a silent service",
       [&] {
         simulator.SetFault("silent", 1);
         host.Reconfigure({{"requestTimeoutSeconds", "1"}});
       },
       "CREATE", KELVO_ERROR_TIMEOUT},
      {"an answer that is not XML", [&] { simulator.SetFault("ok-not-xml", 1); }, "CREATE",
       KELVO_ERROR_UNREADABLE_ANSWER},
      {"a log that cannot be written",
       [&] { host.Reconfigure({{"loggerPath", (host.Path() / "missing" / "log.txt").string()}}); }, "CREATE",
       KELVO_ERROR_LOG_OR_ARCHIVE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.Reconfigure({{"osaUri", simulator.BaseUrl()},
                      {"operationManageInvoice", SimulatorProcess::OperationPath("manageInvoice")},
                      {"requestTimeoutSeconds", std::nullopt},
                      {"loggerPath", host.LogPath().string()}});
    c.arrange();
    EXPECT_EQ(query(c.operationText), std::nullopt);
    EXPECT_EQ(lib.KelvoLastErrorKind(), c.kind) << kelvo::test::LastError(lib).value_or("(no last error)");
  }
  host.Reconfigure({{"osaUri", simulator.BaseUrl()}, {"loggerPath", host.LogPath().string()}});
  EXPECT_TRUE(query("CREATE").has_value()) << "an error answer of the service is no failure";
  EXPECT_EQ(lib.KelvoLastErrorKind(), KELVO_ERROR_NONE);
}

}  // namespace
