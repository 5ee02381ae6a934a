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
#include "support/LogEntries.h"
#include "support/XmlTextSearch.h"
#include "support/ZlibGzipFiles.h"

namespace {

using kelvo::test::HostFolder;
using kelvo::test::Library;
using kelvo::test::SimulatorProcess;
using kelvo::test::Take;

TEST(NewRequestId, FitsTheServicesPatternAndNeverRepeatsAcrossThreads) {
  const auto& lib = Library();
  // Fourteen digits then sixteen letters or digits, thirty characters in all; regex_match needs
  // the whole id to fit, not just a part of it.
  const std::regex pattern("[0-9]{14}[A-Za-z0-9]{16}");
  // Each thread gets its own vector, so no two threads push into the same storage; each lambda
  // captures only its own vector by reference.
  std::vector<std::vector<std::string>> made(4);
  std::vector<std::thread> threads;
  for (auto& mine : made) {
    threads.emplace_back([&lib, &mine] {
      // A null result becomes the empty string, which then fails the pattern check below instead
      // of being skipped.
      for (int i = 0; i < 2000; ++i) mine.push_back(Take(lib, lib.KelvoNewRequestId()).value_or(""));
    });
  }
  // Every thread must finish before made is read, or the checks would race with the pushes.
  for (auto& thread : threads) thread.join();
  std::set<std::string> distinct;
  for (const auto& mine : made) {
    for (const auto& id : mine) {
      ASSERT_TRUE(std::regex_match(id, pattern)) << id;
      distinct.insert(id);
    }
  }
  // Four threads times 2000 ids gives 8000; one repeat, within a thread or across threads, leaves
  // the set smaller than that.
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
  // A second simulator serving HTTPS, whose certificate the library does not trust; only the TLS
  // case points osaUri at it.
  SimulatorProcess tlsSimulator(tlsOptions);
  HostFolder host(simulator.BaseUrl());
  const auto query = [&](const char* operationText) {
    // A new communicator for each query, so it is created from the configuration as that case left
    // it.
    KelvoV3Communicator* c = lib.KelvoV3Communicator_Create(nullptr);
    const char* ops[] = {operationText, nullptr};
    const char* docs[] = {"<x/>", nullptr};
    // A failed creation also yields nullopt, so a case may fail at creation or in the call itself;
    // either way the kind is checked.
    auto result = c == nullptr ? std::nullopt
                               : Take(lib, lib.KelvoV3Communicator_ManageInvoiceOperation(
                                               c, "KIND1", u.login.c_str(), u.password.c_str(),
                                               u.taxNumber.c_str(), u.signKey.c_str(), "", "token", ops,
                                               docs, nullptr));
    // Destroy runs even when c is null; the other tests show that a null handle is ignored.
    lib.KelvoV3Communicator_Destroy(c);
    return result;
  };
  // The arrange step changes the configuration or sets a simulator fault before the query; kind is
  // the value KelvoLastErrorKind must report afterwards.
  struct Case {
    const char* what;
    std::function<void()> arrange;
    const char* operationText;
    int kind;
  };
  // A loopback port with nothing listening, so the transport case meets a refused connection.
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
         // The simulator stays silent while the timeout drops to one second, so the call times out
         // instead of waiting for the configured default.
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
    // Each case starts from a working configuration: it restores the address, the operation path
    // and the log path, and removes the timeout an earlier case set.
    host.Reconfigure({{"osaUri", simulator.BaseUrl()},
                      {"operationManageInvoice", SimulatorProcess::OperationPath("manageInvoice")},
                      {"requestTimeoutSeconds", std::nullopt},
                      {"loggerPath", host.LogPath().string()}});
    c.arrange();
    // Each case must fail and give no result string.
    EXPECT_EQ(query(c.operationText), std::nullopt);
    // The kind is read right after the failed call, because the next successful call clears it.
    EXPECT_EQ(lib.KelvoLastErrorKind(), c.kind) << kelvo::test::LastError(lib).value_or("(no last error)");
  }
  // Undoes the last case's log path and address before the closing query.
  host.Reconfigure({{"osaUri", simulator.BaseUrl()}, {"loggerPath", host.LogPath().string()}});
  // The token and the document are not valid, so the service answers with an error, but a readable
  // answer is still a result string.
  EXPECT_TRUE(query("CREATE").has_value()) << "an error answer of the service is no failure";
  // That success resets the kind to KELVO_ERROR_NONE.
  EXPECT_EQ(lib.KelvoLastErrorKind(), KELVO_ERROR_NONE);
}

// A compressed submission is processed by the service, and the invoice data
// query's answer gives the invoice back whole through KelvoDecodeInvoiceData.
TEST(DecodeInvoiceData, ACompressedInvoiceComesBackAsItWasWritten) {
  const auto& lib = Library();
  const auto& u = kelvo::test::DefaultSimulatorUser();
  SimulatorProcess simulator{kelvo::test::WithSharedSchemas()};
  // compressContent makes the library send compressed content; the data answer flags this with
  // compressedContentIndicator, checked below.
  HostFolder host(simulator.BaseUrl(), {{"compressContent", "true"}});
  KelvoV3Communicator* c = lib.KelvoV3Communicator_Create(nullptr);
  ASSERT_NE(c, nullptr);
  // A fresh request id gives an invoice number that no other submission uses.
  const std::string number = "KELVO-GZ-" + Take(lib, lib.KelvoNewRequestId()).value_or("");
  std::string invoice = kelvo::test::ReadFile(kelvo::test::SourceDir() / "tools/sample-host/invoices/invoice-1.xml");
  // The sample's number is replaced, so the data query can find this invoice by its new number.
  invoice = std::regex_replace(invoice, std::regex("KELVO-DEMO-0001"), number);
  // The exchange token comes from decodedExchangeToken in the token exchange answer; it is empty
  // when that element is missing.
  const auto token = kelvo::test::ElementText(
      Take(lib, lib.KelvoV3Communicator_TokenExchangeOperation(c, "GZT1", u.login.c_str(), u.password.c_str(),
                                                               u.taxNumber.c_str(), u.signKey.c_str(),
                                                               u.exchangeKey.c_str(), nullptr))
          .value_or(""),
      "decodedExchangeToken");
  ASSERT_TRUE(token) << host.Log();
  const char* ops[] = {"CREATE", nullptr};
  const char* docs[] = {invoice.c_str(), nullptr};
  const auto submitted = Take(lib, lib.KelvoV3Communicator_ManageInvoiceOperation(
                                       c, "GZM1", u.login.c_str(), u.password.c_str(), u.taxNumber.c_str(),
                                       u.signKey.c_str(), "", token->c_str(), ops, docs, nullptr));
  const auto transaction = kelvo::test::ElementText(submitted.value_or(""), "transactionId");
  ASSERT_TRUE(transaction) << submitted.value_or(host.Log());
  std::string status;
  // Polls at most ten times until the status reads DONE; status starts empty, so the first pass
  // always queries, and each attempt has its own request id, GZS0 to GZS9.
  for (int attempt = 0; attempt < 10 && kelvo::test::ElementText(status, "invoiceStatus") != "DONE"; ++attempt) {
    status = Take(lib, lib.KelvoV3Communicator_QueryInvoiceStatusOperation(
                           c, ("GZS" + std::to_string(attempt)).c_str(), u.login.c_str(), u.password.c_str(),
                           u.taxNumber.c_str(), u.signKey.c_str(), "", transaction->c_str(), 0, nullptr))
                 .value_or("");
  }
  ASSERT_EQ(kelvo::test::ElementText(status, "invoiceStatus"), "DONE") << status;
  // The invoice is named by its number and the direction OUTBOUND.
  const auto data = Take(lib, lib.KelvoV3Communicator_QueryInvoiceDataOperation(
                                  c, "GZD1", u.login.c_str(), u.password.c_str(), u.taxNumber.c_str(),
                                  u.signKey.c_str(), nullptr, number.c_str(), "OUTBOUND", nullptr, -1));
  // The handle is released before the assertions, so a failed ASSERT cannot return early and leave
  // it live.
  lib.KelvoV3Communicator_Destroy(c);
  ASSERT_TRUE(data) << host.Log();
  EXPECT_EQ(kelvo::test::ElementText(*data, "compressedContentIndicator"), "true") << *data;
  // After decompression the decoded invoice must match the submitted text byte for byte.
  EXPECT_EQ(Take(lib, lib.KelvoDecodeInvoiceData(data->c_str())), invoice);
}

// The answer's own form, uncompressed and compressed, and what cannot be
// decoded: a bomb, another operation's answer, no invoice, no argument.
TEST(DecodeInvoiceData, DecodesPlainAndCompressedDataAndRefusesWhatItCannot) {
  const auto& lib = Library();
  // Builds a full invoice data query answer around the given bytes, Base64-encoded, with the
  // compressed flag set as asked.
  const auto answer = [](const std::string& bytes, bool compressed) {
    return "<QueryInvoiceDataResponse xmlns=\"http://schemas.nav.gov.hu/OSA/3.0/api\" "
           "xmlns:common=\"http://schemas.nav.gov.hu/NTCA/1.0/common\"><common:header>"
           "<common:requestId>R</common:requestId><common:timestamp>2024-03-01T10:00:00.000Z</common:timestamp>"
           "<common:requestVersion>3.0</common:requestVersion><common:headerVersion>1.0</common:headerVersion>"
           "</common:header><common:result><common:funcCode>OK</common:funcCode></common:result>"
           "<invoiceDataResult><invoiceData>" +
           kelvo::test::Base64(bytes) + "</invoiceData><compressedContentIndicator>" +
           (compressed ? "true" : "false") + "</compressedContentIndicator></invoiceDataResult>"
           "</QueryInvoiceDataResponse>";
  };
  // The element holds bytes above 0x7F, so decoding must pass raw bytes through unchanged.
  const std::string invoice = "<InvoiceData>\xC3\xA9</InvoiceData>";
  EXPECT_EQ(Take(lib, lib.KelvoDecodeInvoiceData(answer(invoice, false).c_str())), invoice);
  EXPECT_EQ(Take(lib, lib.KelvoDecodeInvoiceData(answer(kelvo::test::ZlibGzip(invoice), true).c_str())), invoice);

  // An answer with empty invoice data, used only as the source of its header part.
  const std::string empty = answer("", false);
  // Cuts the text before invoiceDataResult and closes the root, leaving header and result but no
  // invoice.
  const std::string withoutInvoice =
      empty.substr(0, empty.find("<invoiceDataResult>")) + "</QueryInvoiceDataResponse>";
  struct Row {
    const char* what;
    std::optional<std::string> text;
    const char* says;
  };
  // 130u << 20 is 136314880 bytes, above the 134217728 bytes named in the expected message, so
  // decompression must stop at the limit.
  const Row rows[] = {
      {"a bomb of 130 MiB", answer(kelvo::test::ZlibGzipOfZeros(130u << 20), true), "more than 134217728 bytes"},
      {"a cut stream", answer(kelvo::test::ZlibGzip(invoice).substr(0, 12), true), "cut short"},
      {"another operation's answer", "<QueryTaxpayerResponse/>", "no result string of an invoice data query"},
      {"no invoice found", withoutInvoice, "holds no invoice"},
      {"no argument", std::nullopt, "missing"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The row with no text passes a null pointer.
    EXPECT_EQ(Take(lib, lib.KelvoDecodeInvoiceData(row.text ? row.text->c_str() : nullptr)), std::nullopt);
    EXPECT_NE(kelvo::test::LastError(lib).value_or("").find(row.says), std::string::npos)
        << kelvo::test::LastError(lib).value_or("");
    // Every refusal, including a missing argument, is reported as KELVO_ERROR_BAD_ARGUMENT.
    EXPECT_EQ(lib.KelvoLastErrorKind(), KELVO_ERROR_BAD_ARGUMENT);
  }
}

}  // namespace
