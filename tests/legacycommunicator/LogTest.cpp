// What the legacy communicator writes to the log and the console: the entries
// of the shared formats without any signature-base entry, every one of them
// echoed to the console whatever showInConsole says, the archive never.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "legacycommunicator/LegacyTestSupport.h"

namespace kelvo::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// What the console shows for a log: every entry followed by one line end.
std::string EchoOf(const std::vector<LogEntry>& entries) {
  std::string echo;
  // Each entry's text is followed by exactly one "\n", so an empty log gives an empty echo.
  for (const LogEntry& entry : entries) echo += entry.text + "\n";
  return echo;
}

// `result` is the operation's return value, `log` is the folder's log file text, and `console` is
// what was captured during the call.
struct Outcome {
  std::optional<std::string> result;
  std::string log;
  std::string console;
};

// A token exchange and a status query against one scripted answer, with the
// console captured.
Outcome RunOperations(const SettingChanges& settings, ScriptedTransport& transport) {
  LegacyHostFolder folder(settings);
  TestLegacyCommunicator communicator;
  communicator.SetHttpTransport(transport);
  const SimulatorUser& user = DefaultSimulatorUser();
  Outcome run;
  // Capture starts just before the call and is taken right after it, so the console text holds
  // only this operation's echo.
  ConsoleCapture echo;
  // Only a status query is sent here, answered by the transport's scripted reply.
  run.result = communicator.QueryInvoiceStatusOperation(UniqueRequestId(), user.login, user.password,
                                                        user.taxNumber, user.signKey, user.exchangeKey,
                                                        "SIM1ABCDEFGHIJKL", true, std::nullopt);
  run.console = echo.Take();
  run.log = folder.Log();
  return run;
}

// The parameter is the showInConsole value, or no value when the key is absent.
class LegacyConsoleEcho : public ::testing::TestWithParam<std::optional<std::string>> {};

TEST_P(LegacyConsoleEcho, EveryEntryIsEchoedWhateverShowInConsoleSays) {
  ScriptedTransport transport = ScriptedTransport::Answering(200, "OK", LegacyStatusAnswer("DONE"));
  const Outcome run = RunOperations({{"showInConsole", GetParam()}}, transport);
  ASSERT_TRUE(run.result.has_value()) << run.log;
  const std::vector<LogEntry> entries = ParseLog(run.log);
  // A successful answer logs four entries in this order.
  EXPECT_THAT(Kinds(entries), ElementsAre("request", "status", "length", "response"));
  EXPECT_EQ(run.console, EchoOf(entries));
}

TEST_P(LegacyConsoleEcho, FailureEntriesAreEchoedToo) {
  // Every request fails at the transport, so only the request entry and a transport entry follow.
  ScriptedTransport transport([](const platform::HttpRequest&) -> platform::HttpResult {
    return platform::HttpFailure{platform::HttpFailureKind::Transport, "Connection refused (test)"};
  });
  const Outcome transportFailure = RunOperations({{"showInConsole", GetParam()}}, transport);
  EXPECT_FALSE(transportFailure.result.has_value());
  EXPECT_THAT(Kinds(ParseLog(transportFailure.log)), ElementsAre("request", "transport"));
  EXPECT_EQ(transportFailure.console, EchoOf(ParseLog(transportFailure.log)));

  // The status SAVED is no API 1.x status: the answer does not read.
  ScriptedTransport saved = ScriptedTransport::Answering(200, "OK", LegacyStatusAnswer("SAVED"));
  const Outcome unreadable = RunOperations({{"showInConsole", GetParam()}}, saved);
  EXPECT_FALSE(unreadable.result.has_value());
  const std::vector<LogEntry> entries = ParseLog(unreadable.log);
  // Reading the answer fails after the response is logged, so a failure entry naming the status
  // comes last.
  EXPECT_THAT(Kinds(entries), ElementsAre("request", "status", "length", "response", "failure"));
  EXPECT_THAT(entries.back().text, HasSubstr("SAVED"));
  EXPECT_EQ(unreadable.console, EchoOf(entries));
}

// Test names may only contain letters, digits and underscores. An absent value becomes "Absent",
// and every other character becomes '_', so "not a boolean" becomes "not_a_boolean".
INSTANTIATE_TEST_SUITE_P(ShowInConsole, LegacyConsoleEcho,
                         ::testing::Values(std::nullopt, "false", "true", "not a boolean"),
                         [](const ::testing::TestParamInfo<std::optional<std::string>>& setting) {
                           if (!setting.param) return std::string("Absent");
                           std::string name;
                           for (const char c : *setting.param) {
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return name;
                         });

// Both operations get the 500 general-error answer, yet each still logs its four entries. Neither
// the log nor the console may contain any of the three secrets.
TEST(LegacyLog, HoldsNoSignatureBaseAndNoSecret) {
  ScriptedTransport transport = ScriptedTransport::Answering(500, "Internal Server Error", LegacyGeneralErrorAnswer("X"));
  LegacyHostFolder folder;
  TestLegacyCommunicator communicator;
  communicator.SetHttpTransport(transport);
  const SimulatorUser& user = DefaultSimulatorUser();
  ConsoleCapture echo;
  communicator.TokenExchangeOperation(UniqueRequestId(), user.login, user.password, user.taxNumber, user.signKey,
                                      user.exchangeKey, std::nullopt);
  communicator.ManageInvoiceOperation(UniqueRequestId(), user.login, user.password, user.taxNumber, user.signKey,
                                      user.exchangeKey, "TOKEN", std::vector<std::optional<std::string>>{"CREATE"},
                                      std::vector<std::optional<std::string>>{"abc"}, std::nullopt);
  const std::string console = echo.Take();
  const std::string log = folder.Log();
  EXPECT_THAT(Kinds(ParseLog(log)), ElementsAre("request", "status", "length", "response", "request", "status",
                                                "length", "response"));
  for (const std::string& secret : {user.signKey, user.password, user.exchangeKey}) {
    EXPECT_THAT(log, Not(HasSubstr(secret)));
    EXPECT_THAT(console, Not(HasSubstr(secret)));
  }
  // One archive file per answer; the archive is never echoed.
  EXPECT_EQ(folder.ArchiveFiles().size(), 2u);
  EXPECT_EQ(console, EchoOf(ParseLog(log)));
}

}  // namespace
}  // namespace kelvo::test
