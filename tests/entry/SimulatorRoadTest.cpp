// The exports and the object interface against the local service simulator:
// what a host gets back from a service that checks every password hash,
// signature and (when the schemas are at hand) every request.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <regex>
#include <thread>
#include <vector>

#include "EntryLibrary.h"
#include "TraceFilesLock.h"
#include "support/HostFolder.h"
#include "support/SimulatorProcess.h"
#include "support/XmlTextSearch.h"

namespace {

using kelvo::test::HostFolder;
using kelvo::test::Library;
using kelvo::test::ReadFile;
using kelvo::test::SimulatorProcess;
using kelvo::test::Take;

// The text of the first element of this local name, empty when there is none.
std::string First(const std::string& xml, const std::string& name) {
  // Collapsing a missing element to an empty string lets callers test with empty() or compare
  // directly, though an absent element then cannot be told from an empty one.
  return kelvo::test::ElementText(xml, name).value_or("");
}

// Builds an invoice from the sample host's first invoice with every occurrence of its demo number
// replaced, since regex_replace replaces all matches, so each test submits a number of its own.
std::string Invoice(const std::string& number) {
  std::string text = ReadFile(kelvo::test::SourceDir() / "tools/sample-host/invoices/invoice-1.xml");
  return std::regex_replace(text, std::regex("KELVO-DEMO-0001"), number);
}

// An annulment of a number no test here submits, sent by the object test with a fresh token; that
// test only checks that the service hands back a transaction identifier.
const char* const kAnnulment =
    "<InvoiceAnnulment xmlns=\"http://schemas.nav.gov.hu/OSA/3.0/annul\">"
    "<annulmentReference>KELVO-TEST-0001</annulmentReference>"
    "<annulmentTimestamp>2024-03-02T10:00:00.000Z</annulmentTimestamp>"
    "<annulmentCode>ERRATIC_DATA</annulmentCode>"
    "<annulmentReason>Hibás adattartalom</annulmentReason></InvoiceAnnulment>";

// Each test gets its own simulator and host folder. Declaration order matters: host_ is built from
// simulator_.BaseUrl(), and members are initialized in the order they are declared.
class SimulatorRoad : public ::testing::Test {
 protected:
  SimulatorProcess simulator_{kelvo::test::WithSharedSchemas()};
  HostFolder host_{simulator_.BaseUrl()};
  // A reference to the default simulator user; its login, password, tax number and keys go into
  // every call below.
  const kelvo::test::SimulatorUser& user_ = kelvo::test::DefaultSimulatorUser();
};

// Token exchange and submission through the plain exports, the trace files
// included: the decrypted token of one call is accepted by the next.
TEST_F(SimulatorRoad, ExportsTokenExchangeThenSingleSubmission) {
  const auto& lib = Library();
  // The trace files sit at fixed paths in /tmp, so the lock keeps other processes' token exchanges
  // from rewriting them before they are read below.
  const kelvo::test::TraceFilesLock lock;
  const auto& u = user_;
  // The trailing null argument shows up in the trace as the empty seventh line.
  const auto token = Take(lib, lib.TokenExchangeOperation("ENTRYT1", u.login.c_str(),
                                                          u.password.c_str(), u.taxNumber.c_str(),
                                                          u.signKey.c_str(),
                                                          u.exchangeKey.c_str(), nullptr));
  ASSERT_TRUE(token) << host_.Log();
  const std::string exchangeToken = First(*token, "decodedExchangeToken");
  ASSERT_FALSE(exchangeToken.empty()) << *token;
  // Password, sign key and exchange key are masked as eight asterisks, while login and tax number
  // are written as given, each line ending in CRLF.
  EXPECT_EQ(ReadFile("/tmp/out.log"), "ENTRYT1\r\n" + u.login + "\r\n********\r\n" + u.taxNumber +
                                          "\r\n********\r\n********\r\n\r\n");
  // The second trace file holds only the end marker written once the exchange is over.
  EXPECT_EQ(ReadFile("/tmp/outb.log"), "vege\r\n");
  EXPECT_EQ(host_.Log().find(exchangeToken), std::string::npos) << "the token is a secret";

  const std::string invoice = Invoice("KELVO-ENTRY-0001");
  // The decrypted token of the exchange above is passed straight on; the service accepting it is
  // what shows the token round-trips.
  const auto submission = Take(lib, lib.ManageInvoiceOperationSingle(
                                        "ENTRYM1", u.login.c_str(), u.password.c_str(),
                                        u.taxNumber.c_str(), u.signKey.c_str(), "",
                                        exchangeToken.c_str(), "CREATE", invoice.c_str(), nullptr));
  ASSERT_TRUE(submission) << host_.Log();
  EXPECT_EQ(First(*submission, "funcCode"), "OK") << *submission;
  EXPECT_FALSE(First(*submission, "transactionId").empty());
  // Removing the trace files leaves /tmp empty of them for the next holder of the lock.
  std::filesystem::remove("/tmp/out.log");
  std::filesystem::remove("/tmp/outb.log");
}

// Every operation of the object interface, each answered OK by the service;
// the digest query finds the submitted invoice by its issue date.
TEST_F(SimulatorRoad, ObjectInterfaceWalksEveryOperation) {
  const auto& lib = Library();
  const auto& u = user_;
  // Created with a null argument; the handle is passed to every operation below and released by
  // KelvoV3Communicator_Destroy at the end.
  KelvoV3Communicator* c = lib.KelvoV3Communicator_Create(nullptr);
  ASSERT_NE(c, nullptr);
  // ok records a failure for a null answer or a funcCode other than OK but does not stop the test;
  // it returns an empty string instead, so later lookups simply find nothing.
  const auto ok = [&](std::optional<std::string> answer) {
    EXPECT_TRUE(answer) << host_.Log();
    if (answer) {
      EXPECT_EQ(First(*answer, "funcCode"), "OK") << *answer;
    }
    return answer.value_or("");
  };
  // Runs one token exchange under the given request id and returns its decrypted token, empty if
  // the exchange failed; each manage operation below gets a fresh one.
  const auto tokenOf = [&](const char* id) {
    return First(ok(Take(lib, lib.KelvoV3Communicator_TokenExchangeOperation(
                                  c, id, u.login.c_str(), u.password.c_str(), u.taxNumber.c_str(),
                                  u.signKey.c_str(), u.exchangeKey.c_str(), nullptr))),
                 "decodedExchangeToken");
  };
  const std::string invoice = Invoice("KELVO-ENTRY-0002");
  // Operations and documents are parallel arrays ended by a null entry; here a single invoice is
  // created.
  const char* ops[] = {"CREATE", nullptr};
  const char* docs[] = {invoice.c_str(), nullptr};
  const std::string transaction = First(
      ok(Take(lib, lib.KelvoV3Communicator_ManageInvoiceOperation(
                       c, "OBJM1", u.login.c_str(), u.password.c_str(), u.taxNumber.c_str(),
                       u.signKey.c_str(), "", tokenOf("OBJT1").c_str(), ops, docs, nullptr))),
      "transactionId");
  ASSERT_FALSE(transaction.empty());

  std::string status;
  // Polls until the status reads DONE, at most 20 times, each query under its own id OBJS0 to
  // OBJS19. The status starts empty, so at least one query always runs.
  for (int attempt = 0; attempt < 20 && First(status, "invoiceStatus") != "DONE"; ++attempt) {
    status = ok(Take(lib, lib.KelvoV3Communicator_QueryInvoiceStatusOperation(
                              c, ("OBJS" + std::to_string(attempt)).c_str(), u.login.c_str(),
                              u.password.c_str(), u.taxNumber.c_str(), u.signKey.c_str(), "",
                              transaction.c_str(), 2, nullptr)));
  }
  EXPECT_EQ(First(status, "invoiceStatus"), "DONE") << status;
  EXPECT_NE(status.find("originalRequest"), std::string::npos) << "asked for with 2";

  // The caller's own tax number is also the one looked up, so the user queries itself and must
  // come back valid.
  const auto taxpayer = ok(Take(lib, lib.KelvoV3Communicator_QueryTaxpayerOperation(
                                         c, "OBJP1", u.login.c_str(), u.password.c_str(),
                                         u.taxNumber.c_str(), u.signKey.c_str(), "", nullptr,
                                         nullptr, u.taxNumber.c_str())));
  EXPECT_EQ(First(taxpayer, "taxpayerValidity"), "true") << taxpayer;

  // A lookup by invoice number and OUTBOUND direction must find the very transaction the
  // submission received.
  const auto data = ok(Take(lib, lib.KelvoV3Communicator_QueryInvoiceDataOperation(
                                     c, "OBJD1", u.login.c_str(), u.password.c_str(),
                                     u.taxNumber.c_str(), u.signKey.c_str(), nullptr,
                                     "KELVO-ENTRY-0002", "OUTBOUND", nullptr, -1)));
  EXPECT_EQ(First(data, "transactionId"), transaction) << data;

  // A one-day issue-date range; the test expects the sample invoice's issue date to fall on that
  // day.
  const char* params =
      "<invoiceQueryParams xmlns=\"http://schemas.nav.gov.hu/OSA/3.0/api\"><mandatoryQueryParams>"
      "<invoiceIssueDate><dateFrom>2024-03-01</dateFrom><dateTo>2024-03-01</dateTo>"
      "</invoiceIssueDate></mandatoryQueryParams></invoiceQueryParams>";
  const auto digest = ok(Take(lib, lib.KelvoV3Communicator_QueryInvoiceDigestOperation(
                                       c, "OBJG1", u.login.c_str(), u.password.c_str(),
                                       u.taxNumber.c_str(), u.signKey.c_str(), nullptr, "OUTBOUND",
                                       1, params)));
  EXPECT_NE(digest.find("KELVO-ENTRY-0002"), std::string::npos) << digest;

  // The three lookups: the service knows the invoice, its chain holds it,
  // and the transaction list of today finds the submission.
  const auto check = ok(Take(lib, lib.KelvoV3Communicator_QueryInvoiceCheckOperation(
                                      c, "OBJC1", u.login.c_str(), u.password.c_str(),
                                      u.taxNumber.c_str(), u.signKey.c_str(), nullptr,
                                      "KELVO-ENTRY-0002", "OUTBOUND", nullptr, -1)));
  EXPECT_EQ(First(check, "invoiceCheckResult"), "true") << check;
  // A number never submitted is still answered with funcCode OK; the absence shows only as a false
  // check result.
  const auto unknown = ok(Take(lib, lib.KelvoV3Communicator_QueryInvoiceCheckOperation(
                                        c, "OBJC2", u.login.c_str(), u.password.c_str(),
                                        u.taxNumber.c_str(), u.signKey.c_str(), nullptr,
                                        "KELVO-NEVER-SENT", "OUTBOUND", nullptr, -1)));
  EXPECT_EQ(First(unknown, "invoiceCheckResult"), "false") << unknown;
  const auto chain = ok(Take(lib, lib.KelvoV3Communicator_QueryInvoiceChainDigestOperation(
                                      c, "OBJH1", u.login.c_str(), u.password.c_str(),
                                      u.taxNumber.c_str(), u.signKey.c_str(), nullptr, 1,
                                      "KELVO-ENTRY-0002", "OUTBOUND", nullptr)));
  EXPECT_EQ(First(chain, "invoiceNumber"), "KELVO-ENTRY-0002") << chain;
  // today(n) formats midnight UTC n days from now, so today(0) to today(1) spans the whole current
  // UTC day, the day the submission was made.
  const auto today = [](int days) {
    const std::time_t day = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() +
                                                                 std::chrono::days(days));
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT00:00:00Z", std::gmtime(&day));
    return std::string(text);
  };
  const auto listed = ok(Take(lib, lib.KelvoV3Communicator_QueryTransactionListOperation(
                                       c, "OBJL1", u.login.c_str(), u.password.c_str(),
                                       u.taxNumber.c_str(), u.signKey.c_str(), nullptr, 1,
                                       today(0).c_str(), today(1).c_str(), nullptr)));
  EXPECT_NE(listed.find(transaction), std::string::npos) << listed;
  // Filtering by FINISHED still lists the transaction that the polling above saw reach DONE.
  const auto finished = ok(Take(lib, lib.KelvoV3Communicator_QueryTransactionListOperation(
                                         c, "OBJL2", u.login.c_str(), u.password.c_str(),
                                         u.taxNumber.c_str(), u.signKey.c_str(), nullptr, 1,
                                         today(0).c_str(), today(1).c_str(), "FINISHED")));
  EXPECT_NE(finished.find(transaction), std::string::npos) << finished;
  // The lower-case state word gives no result, and the last error quotes the rejected word.
  EXPECT_EQ(Take(lib, lib.KelvoV3Communicator_QueryTransactionListOperation(
                          c, "OBJL3", u.login.c_str(), u.password.c_str(), u.taxNumber.c_str(),
                          u.signKey.c_str(), nullptr, 1, today(0).c_str(), today(1).c_str(), "finished")),
            std::nullopt);
  EXPECT_NE(kelvo::test::LastError(lib).value_or("").find("finished"), std::string::npos);

  // The annulment goes through the same parallel, null-ended arrays, with the ANNUL operation.
  const char* annulOps[] = {"ANNUL", nullptr};
  const char* annulDocs[] = {kAnnulment, nullptr};
  const auto annulment = ok(Take(lib, lib.KelvoV3Communicator_ManageAnnulmentOperation(
                                          c, "OBJA1", u.login.c_str(), u.password.c_str(),
                                          u.taxNumber.c_str(), u.signKey.c_str(), "",
                                          tokenOf("OBJT2").c_str(), annulOps, annulDocs, nullptr)));
  EXPECT_FALSE(First(annulment, "transactionId").empty()) << annulment;
  lib.KelvoV3Communicator_Destroy(c);
}

// An accepted submission is never lost: with an archive folder that does not
// exist the host still gets the transaction identifier, and the log says
// which archive file could not be written.
TEST_F(SimulatorRoad, AnAcceptedSubmissionReachesTheHostWhenItCannotBeArchived) {
  const auto& lib = Library();
  const auto& u = user_;
  // xmlPath points into a folder that does not exist; appending an empty component adds the
  // trailing separator.
  host_.Reconfigure({{"xmlPath", (host_.Path() / "missing" / "").string()}});
  KelvoV3Communicator* c = lib.KelvoV3Communicator_Create(nullptr);
  ASSERT_NE(c, nullptr);
  const auto token = Take(lib, lib.KelvoV3Communicator_TokenExchangeOperation(
                                   c, "ARCT1", u.login.c_str(), u.password.c_str(),
                                   u.taxNumber.c_str(), u.signKey.c_str(), u.exchangeKey.c_str(),
                                   nullptr));
  ASSERT_TRUE(token) << host_.Log();
  const std::string invoice = Invoice("KELVO-ENTRY-0003");
  const char* ops[] = {"CREATE", nullptr};
  const char* docs[] = {invoice.c_str(), nullptr};
  const auto submission = Take(
      lib, lib.KelvoV3Communicator_ManageInvoiceOperation(
               c, "ARCM1", u.login.c_str(), u.password.c_str(), u.taxNumber.c_str(),
               u.signKey.c_str(), "", First(*token, "decodedExchangeToken").c_str(), ops, docs,
               nullptr));
  // The communicator is released before the checks; every result the test uses was already taken
  // out of it.
  lib.KelvoV3Communicator_Destroy(c);
  ASSERT_TRUE(submission) << host_.Log();
  EXPECT_FALSE(First(*submission, "transactionId").empty()) << *submission;
  // The failed archive write leaves no last error, since the call itself succeeded; only the log
  // names the folder.
  EXPECT_EQ(kelvo::test::LastError(lib), std::nullopt);
  EXPECT_NE(host_.Log().find((host_.Path() / "missing").string()), std::string::npos) << host_.Log();
}

// Every call that ends without a result tells the calling thread why, the
// failures inside the request pipeline included, and whether the request was
// already on its way; a call that succeeds leaves no last error behind.
TEST_F(SimulatorRoad, TheLastErrorTellsWhyAPipelineFailureGaveNoResult) {
  const auto& lib = Library();
  const auto& u = user_;
  // Every run is the same taxpayer query under request id LASTE1, so only the armed fault changes
  // between runs.
  const auto query = [&] {
    return Take(lib, lib.QueryTaxpayerOperation("LASTE1", u.login.c_str(), u.password.c_str(),
                                                u.taxNumber.c_str(), u.signKey.c_str(), "",
                                                nullptr, nullptr, u.taxNumber.c_str()));
  };
  // Each fault strikes after the request was sent (a wrong root in an OK answer, an answer that is
  // not XML, a connection closed before the status), hence the in-transit stage.
  for (const char* fault : {"ok-wrong-root", "ok-not-xml", "close-before-status"}) {
    SCOPED_TRACE(fault);
    simulator_.SetFault(fault, 1);
    EXPECT_EQ(query(), std::nullopt);
    const auto error = kelvo::test::LastError(lib);
    ASSERT_TRUE(error);
    // The words of the log's last entry.
    EXPECT_TRUE(host_.Log().ends_with(*error + "\r\n")) << *error << "\n" << host_.Log();
    EXPECT_EQ(lib.KelvoLastErrorStage(), KELVO_FAILED_IN_TRANSIT);
  }
  // With the faults spent, the same query succeeds and clears both the last error and its stage.
  EXPECT_TRUE(query());
  EXPECT_EQ(kelvo::test::LastError(lib), std::nullopt);
  EXPECT_EQ(lib.KelvoLastErrorStage(), KELVO_NO_FAILURE);

  // Refused before anything was sent: a login that is no UTF-8 text, an
  // unusable address.
  EXPECT_EQ(Take(lib, lib.QueryTaxpayerOperation("LASTE2", "\xff", u.password.c_str(),
                                                 u.taxNumber.c_str(), u.signKey.c_str(), "",
                                                 nullptr, nullptr, u.taxNumber.c_str())),
            std::nullopt);
  EXPECT_EQ(lib.KelvoLastErrorStage(), KELVO_FAILED_BEFORE_SENDING);
  // An address without an http scheme is refused before any connection is made, so the stage is
  // before sending rather than in transit.
  host_.Reconfigure({{"osaUri", "nothttp://nowhere"}});
  EXPECT_EQ(query(), std::nullopt);
  EXPECT_EQ(lib.KelvoLastErrorStage(), KELVO_FAILED_BEFORE_SENDING)
      << kelvo::test::LastError(lib).value_or("");
}

// Eight threads each make five taxpayer queries through the same export at once, under request ids
// unique across all 40, and every one must be answered OK.
TEST_F(SimulatorRoad, ManyThreadsQueryThroughTheExportsAtOnce) {
  const auto& lib = Library();
  const auto& u = user_;
  // Atomic because all eight threads increment it concurrently.
  std::atomic<int> answeredOk{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // t is captured by value so each thread keeps its own index; the rest is captured by
    // reference, which holds because every thread is joined before the test returns.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 5; ++i) {
        const std::string id = "THR" + std::to_string(t) + "_" + std::to_string(i);
        const auto answer = Take(lib, lib.QueryTaxpayerOperation(
                                          id.c_str(), u.login.c_str(), u.password.c_str(),
                                          u.taxNumber.c_str(), u.signKey.c_str(), "", nullptr,
                                          nullptr, u.taxNumber.c_str()));
        if (answer && First(*answer, "funcCode") == "OK") ++answeredOk;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(answeredOk, 40) << host_.Log();
}

}  // namespace
