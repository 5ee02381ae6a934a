// kelvo-cli run as its users run it, against the local service simulator:
// what it prints and the exit status it gives.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/HostFolder.h"
#include "support/JsonValue.h"
#include "support/SimulatorProcess.h"

extern char** environ;

namespace kelvo::test {
namespace {

struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    const SimulatorUser& user = DefaultSimulatorUser();
    WriteFile(credentials_, "login = " + user.login + "\npassword = " + user.password +
                                "\nsignKey = " + user.signKey + "\nexchangeKey = " +
                                user.exchangeKey + "\ntaxNumber = " + user.taxNumber + "\n");
    ASSERT_EQ(::chmod(credentials_.c_str(), 0600), 0);
  }

  // Runs build/kelvo-cli with the host folder's configuration and the
  // default simulator user, capturing what it prints.
  CliRun Run(const std::vector<std::string>& arguments) const {
    const std::string program = (BinaryDir() / "kelvo-cli").string();
    std::vector<std::string> words = {program, "--config", host_.Path().string(), "--credentials",
                                      credentials_.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const auto out = output_ / "out.txt";
    const auto err = output_ / "err.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    CliRun run;
    if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ) == 0 &&
        waitpid(child, &run.status, 0) == child) {
      run.status = WIFEXITED(run.status) ? WEXITSTATUS(run.status) : 128 + WTERMSIG(run.status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = ReadFile(out);
    run.err = ReadFile(err);
    return run;
  }

  SimulatorProcess simulator_{WithSharedSchemas()};
  HostFolder host_{simulator_.BaseUrl()};
  TempDir output_;
  std::filesystem::path credentials_ = output_ / "credentials";
};

// Two copies of one invoice in one submission: the second is ABORTED, its
// number already reported, and the message naming the number is shown as
// text, not as XML.
TEST_F(Cli, StatusWaitExitsNonZeroForAbortedInvoicesAndShowsMessagesUnescaped) {
  std::string invoice =
      ReadFile(SourceDir() / "tools/sample-host/invoices/invoice-1.xml");
  invoice = std::regex_replace(invoice, std::regex("KELVO-DEMO-0001"), "KELVO&amp;&lt;CLI&gt;-1");
  WriteFile(output_ / "invoice.xml", invoice);
  const std::string file = (output_ / "invoice.xml").string();

  const CliRun submitted = Run({"submit", file, file});
  ASSERT_EQ(submitted.status, 0) << submitted.out << submitted.err;
  std::smatch transaction;
  ASSERT_TRUE(std::regex_search(submitted.out, transaction, std::regex("transaction (\\w+)")))
      << submitted.out;

  const CliRun status = Run({"status", "--wait", transaction[1]});
  EXPECT_EQ(status.status, 1) << status.out << status.err;
  EXPECT_NE(status.out.find("ABORTED"), std::string::npos) << status.out;
  EXPECT_NE(status.out.find("KELVO&<CLI>-1"), std::string::npos) << status.out;
  EXPECT_EQ(status.out.find("&amp;"), std::string::npos) << status.out;
}

// A submission whose answer was lost is found again: the transaction list
// of the day names it, and the service knows its invoice once processed.
TEST_F(Cli, TheTransactionListAndTheInvoiceCheckFindASubmission) {
  std::string invoice = ReadFile(SourceDir() / "tools/sample-host/invoices/invoice-1.xml");
  invoice = std::regex_replace(invoice, std::regex("KELVO-DEMO-0001"), "KELVO-CLI-LIST-1");
  WriteFile(output_ / "invoice.xml", invoice);
  const CliRun submitted = Run({"submit", (output_ / "invoice.xml").string()});
  ASSERT_EQ(submitted.status, 0) << submitted.out << submitted.err;
  std::smatch transaction;
  ASSERT_TRUE(std::regex_search(submitted.out, transaction, std::regex("transaction (\\w+)")));

  const CliRun listed = Run({"transactions", "2020-01-01T00:00:00Z", "2099-01-01T00:00:00Z"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find(transaction[1].str() + " received "), std::string::npos) << listed.out;

  ASSERT_EQ(Run({"status", "--wait", transaction[1]}).status, 0);
  const CliRun known = Run({"invoice-check", "KELVO-CLI-LIST-1"});
  EXPECT_EQ(known.status, 0) << known.err;
  EXPECT_NE(known.out.find("The service knows the invoice KELVO-CLI-LIST-1"), std::string::npos) << known.out;
  const CliRun chain = Run({"invoice-chain", "KELVO-CLI-LIST-1"});
  EXPECT_NE(chain.out.find("KELVO-CLI-LIST-1 CREATE"), std::string::npos) << chain.out << chain.err;
  EXPECT_EQ(Run({"transactions", "yesterday", "today"}).status, 3) << "not a date-time: refused before sending";
}

// The signature explainer takes a request apart as the service does: on the
// reference vectors its hashes and signature are the independently computed
// ones, the key stays masked, and a signature that does not match is told.
TEST_F(Cli, ExplainSignatureShowsThePartsOfTheReferenceSignature) {
  const auto vectors = LoadSharedDigestVectors();
  if (!vectors) GTEST_SKIP() << "no ../shared/vectors/digests.json in this clone";
  const JsonValue& signature = (*vectors)["requestSignature"];
  const JsonValue& withHashes = signature["withOperationHashes"];
  ASSERT_EQ(signature["signingKey"].text, DefaultSimulatorUser().signKey);
  std::string entry = "2020.07.01 12:20:31:0000<ManageInvoiceRequest xmlns=\"http://schemas.nav.gov.hu/OSA/3.0/api\" "
                      "xmlns:common=\"http://schemas.nav.gov.hu/NTCA/1.0/common\"><common:header><common:requestId>" +
                      signature["requestId"].text + "</common:requestId><common:timestamp>" +
                      signature["timestampUtc"].text + "</common:timestamp></common:header><common:user>"
                      "<common:requestSignature cryptoType=\"SHA3-512\">" + withHashes["sha3_512"].text +
                      "</common:requestSignature></common:user><invoiceOperations>";
  for (const JsonValue& item : withHashes["items"].items) {
    entry += "<invoiceOperation><index>1</index><invoiceOperation>" + item["operation"].text +
             "</invoiceOperation><invoiceData>" + item["base64"].text + "</invoiceData></invoiceOperation>";
  }
  entry += "</invoiceOperations></ManageInvoiceRequest>";
  WriteFile(output_ / "entry.txt", entry);

  const CliRun matching = Run({"explain-signature", "--entry", (output_ / "entry.txt").string()});
  EXPECT_EQ(matching.status, 0) << matching.out << matching.err;
  for (const JsonValue& item : withHashes["items"].items) {
    EXPECT_NE(matching.out.find(item["operationHash"].text), std::string::npos) << matching.out;
    EXPECT_NE(matching.out.find(std::to_string(item["digestInput"].text.size()) + " characters: " +
                                item["digestInput"].text.substr(0, 20)),
              std::string::npos)
        << matching.out;
  }
  EXPECT_NE(matching.out.find(signature["timeText"].text + "  (UTC"), std::string::npos) << matching.out;
  EXPECT_NE(matching.out.find("the same signature"), std::string::npos) << matching.out;
  EXPECT_EQ(matching.out.find(DefaultSimulatorUser().signKey), std::string::npos) << "the key is masked";

  // The documents themselves, at the same instant written with an offset: one
  // hash, and no signature to compare with.
  WriteFile(output_ / "invoice.xml", withHashes["items"].items[0]["document"].text);
  const CliRun fromFiles = Run({"explain-signature", signature["requestId"].text, "2020-07-01T12:20:30+02:00",
                                (output_ / "invoice.xml").string()});
  EXPECT_EQ(fromFiles.status, 0) << fromFiles.err;
  EXPECT_NE(fromFiles.out.find(withHashes["items"].items[0]["operationHash"].text), std::string::npos);
  EXPECT_NE(fromFiles.out.find(signature["timeText"].text + "  (UTC"), std::string::npos) << fromFiles.out;

  // A request signed with a local time instead.
  const std::string wrong = std::regex_replace(entry, std::regex("10:20:30"), "12:20:30");
  WriteFile(output_ / "wrong.txt", wrong);
  const CliRun differing = Run({"explain-signature", "--entry", (output_ / "wrong.txt").string()});
  EXPECT_EQ(differing.status, 1);
  EXPECT_NE(differing.out.find("DIFFERENT"), std::string::npos) << differing.out;
}

// A request that fails says why, in the library's words.
TEST_F(Cli, AFailedRequestTellsTheLibrarysReason) {
  simulator_.SetFault("ok-wrong-root");
  const CliRun run = Run({"taxpayer", DefaultSimulatorUser().taxNumber});
  EXPECT_EQ(run.status, 4);
  EXPECT_NE(run.err.find("The request failed on its way: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("QueryTaxpayerResponse"), std::string::npos) << run.err;
}

// The library echoes its log entries to standard output when the
// configuration asks for it; the tool's standard output keeps its results
// only, and --verbose shows the echo on standard error.
TEST_F(Cli, StandardOutputCarriesOnlyTheResultsAndVerboseShowsTheEcho) {
  host_.Reconfigure({{"showInConsole", "true"}});
  const std::string taxNumber = DefaultSimulatorUser().taxNumber;

  const CliRun quiet = Run({"taxpayer", taxNumber});
  ASSERT_EQ(quiet.status, 0) << quiet.out << quiet.err;
  EXPECT_EQ(quiet.out.find("QueryTaxpayerRequest"), std::string::npos) << quiet.out;
  EXPECT_EQ(quiet.err.find("QueryTaxpayerRequest"), std::string::npos) << quiet.err;

  const CliRun verbose = Run({"--verbose", "taxpayer", taxNumber});
  ASSERT_EQ(verbose.status, 0) << verbose.out << verbose.err;
  EXPECT_EQ(verbose.out, quiet.out);
  EXPECT_NE(verbose.err.find("QueryTaxpayerRequest"), std::string::npos) << verbose.err;
}

// Each outcome has its own exit status: a service error answer, a usage
// problem, a request refused before it was sent and one that failed on its
// way.
TEST_F(Cli, ExitStatusTellsWhatHappened) {
  simulator_.SetFault("error-400-general-exception");
  EXPECT_EQ(Run({"taxpayer", DefaultSimulatorUser().taxNumber}).status, 1);
  EXPECT_EQ(Run({"no-such-command"}).status, 2);
  simulator_.SetFault("reset-before-status");
  EXPECT_EQ(Run({"taxpayer", DefaultSimulatorUser().taxNumber}).status, 4);
  host_.Reconfigure({{"operationQueryTaxpayer", std::nullopt}});
  EXPECT_EQ(Run({"taxpayer", DefaultSimulatorUser().taxNumber}).status, 3);
}

// The tool checks requests before sending them: a tax number of seven
// digits never reaches the service.
TEST_F(Cli, RequestsAreCheckedBeforeSending) {
  const auto before = simulator_.Stat("serviceRequests");
  const CliRun run = Run({"taxpayer", "2458719"});
  EXPECT_EQ(run.status, 3) << run.out << run.err;
  EXPECT_NE(run.err.find("Checked before sending: the queried tax number"), std::string::npos) << run.err;
  EXPECT_EQ(simulator_.Stat("serviceRequests"), before);
}

}  // namespace
}  // namespace kelvo::test
