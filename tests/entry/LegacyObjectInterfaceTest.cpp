// The legacy API 1.x communicator through its object interface
// KelvoLegacyCommunicator_*, called through dlopen as a host does: the whole
// road against the simulator's API 1.x generation in both request versions,
// and the bad input a host may hand it.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "EntryLibrary.h"
#include "support/ConsoleCapture.h"
#include "support/HostFolder.h"
#include "support/SimulatorProcess.h"
#include "support/XmlTextSearch.h"

namespace {

using kelvo::test::HostFolder;
using kelvo::test::Library;
using kelvo::test::SimulatorProcess;
using kelvo::test::Take;

// An absent element gives the empty string, so checks compare against "" instead of a missing
// value.
std::string First(const std::string& xml, const std::string& name) {
  return kelvo::test::ElementText(xml, name).value_or("");
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// An API 1.x invoice; without its exchange rate it is valid by the 1.0 data
// schema only.
std::string Invoice(const std::string& number, bool withExchangeRate = true) {
  return "<Invoice xmlns=\"http://schemas.nav.gov.hu/OSA/1.0/data\"><invoiceExchange><invoiceHead><supplierInfo>"
         "<supplierTaxNumber><taxpayerId>12345676</taxpayerId><vatCode>2</vatCode><countyCode>41</countyCode>"
         "</supplierTaxNumber><supplierName>Eladó Kft.</supplierName><supplierAddress><simpleAddress>"
         "<countryCode>HU</countryCode><postalCode>1011</postalCode><city>Budapest</city>"
         "<additionalAddressDetail>Fő utca 1.</additionalAddressDetail></simpleAddress></supplierAddress>"
         "</supplierInfo><invoiceData><invoiceNumber>" +
         number +
         "</invoiceNumber><invoiceCategory>NORMAL</invoiceCategory><invoiceIssueDate>2020-07-01</invoiceIssueDate>"
         "<invoiceDeliveryDate>2020-07-01</invoiceDeliveryDate><currencyCode>HUF</currencyCode>" +
         (withExchangeRate ? "<exchangeRate>1</exchangeRate>" : "") +
         "<invoiceAppearance>ELECTRONIC</invoiceAppearance></invoiceData></invoiceHead><invoiceSummary>"
         "<summaryNormal><summaryByVatRate><vatRate><vatPercentage>0.27</vatPercentage></vatRate>"
         "<vatRateNetAmount>1000</vatRateNetAmount><vatRateVatAmount>270</vatRateVatAmount></summaryByVatRate>"
         "<invoiceNetAmount>1000</invoiceNetAmount><invoiceVatAmount>270</invoiceVatAmount>"
         "<invoiceVatAmountHUF>270</invoiceVatAmountHUF></summaryNormal></invoiceSummary></invoiceExchange></Invoice>";
}

// The technical annulment of an invoice: an Invoice document holding an
// invoiceAnnulment, sent as the operation ANNUL.
std::string Annulment(const std::string& number) {
  // The annulment names LEGACY-0, which this test never submits; the test expects it to end DONE
  // anyway.
  return "<Invoice xmlns=\"http://schemas.nav.gov.hu/OSA/1.0/data\"><invoiceAnnulment><annulmentReference>" + number +
         "</annulmentReference><annulmentTimestamp>2020-07-01T10:00:00.000Z</annulmentTimestamp>"
         "<annulmentCode>ERRATIC_DATA</annulmentCode><annulmentReason>Technikai hiba</annulmentReason>"
         "</invoiceAnnulment></Invoice>";
}

// A legacy communicator handle released at the end of the scope.
class LegacyHandle {
 public:
  // Create may return null; the users of this class check get() before going on.
  LegacyHandle() : handle_(Library().KelvoLegacyCommunicator_Create(nullptr)) {}
  ~LegacyHandle() { Library().KelvoLegacyCommunicator_Destroy(handle_); }
  // Copying is deleted, so each handle is destroyed exactly once.
  LegacyHandle(const LegacyHandle&) = delete;
  LegacyHandle& operator=(const LegacyHandle&) = delete;
  KelvoLegacyCommunicator* get() const { return handle_; }

 private:
  KelvoLegacyCommunicator* handle_;
};

class LegacyRoad : public ::testing::TestWithParam<std::string> {
 protected:
  // Declared before host_ because members are built in declaration order, and host_ needs
  // simulator_'s BaseUrl.
  SimulatorProcess simulator_{kelvo::test::WithSharedSchemas()};
  // The host folder is configured for the legacy communicator with the request version under test.
  HostFolder host_{simulator_.BaseUrl(), kelvo::test::LegacyHostChanges(GetParam())};
  const kelvo::test::SimulatorUser& user_ = kelvo::test::DefaultSimulatorUser();
};

// Token exchange, a submission of two invoices and an annulment, and the
// status until the outcome shows; every entry echoed to the console. The
// simulator judges every request by the schema of its version, and the
// invoices too: one without exchange rate passes in 1.0 only.
TEST_P(LegacyRoad, TokenExchangeSubmissionAndStatusInTheConfiguredVersion) {
  const auto& lib = Library();
  const auto& u = user_;
  const std::string version = GetParam();
  LegacyHandle handle;
  ASSERT_NE(handle.get(), nullptr) << host_.Log();
  // Capture starts before the first call, so the console echo of all four calls is caught.
  kelvo::test::ConsoleCapture capture;

  const auto token = Take(lib, lib.KelvoLegacyCommunicator_TokenExchangeOperation(
                                   handle.get(), "LEGT1", u.login.c_str(), u.password.c_str(),
                                   u.taxNumber.c_str(), u.signKey.c_str(), u.exchangeKey.c_str(), nullptr));
  ASSERT_TRUE(token) << host_.Log();
  EXPECT_EQ(kelvo::test::RootName(*token), "TokenExchangeResponseExt");
  // The answer carries the request version the host configured.
  EXPECT_EQ(First(*token, "requestVersion"), version);
  const std::string exchangeToken = First(*token, "decodedExchangeToken");
  ASSERT_FALSE(exchangeToken.empty()) << *token;

  const std::string first = Invoice("LEGACY-1");
  // Without exchange rate this invoice fits the 1.0 schema only, which is why the expected second
  // status depends on the version.
  const std::string second = Invoice("LEGACY-2", false);
  const std::string annulment = Annulment("LEGACY-0");
  // Three operations pair with three documents by position; both lists end with a null.
  const char* operations[] = {"CREATE", "CREATE", "ANNUL", nullptr};
  const char* documents[] = {first.c_str(), second.c_str(), annulment.c_str(), nullptr};
  const auto submission = Take(lib, lib.KelvoLegacyCommunicator_ManageInvoiceOperation(
                                        handle.get(), "LEGM1", u.login.c_str(), u.password.c_str(),
                                        u.taxNumber.c_str(), u.signKey.c_str(), nullptr, exchangeToken.c_str(),
                                        operations, documents, nullptr));
  ASSERT_TRUE(submission) << host_.Log();
  EXPECT_EQ(First(*submission, "funcCode"), "OK") << *submission;
  const std::string transaction = First(*submission, "transactionId");
  ASSERT_FALSE(transaction.empty()) << *submission;

  // With returnOriginal 1 the answer carries the original request of each item, counted below.
  const auto status = [&](const char* id, int32_t returnOriginal) {
    return Take(lib, lib.KelvoLegacyCommunicator_QueryInvoiceStatusOperation(
                         handle.get(), id, u.login.c_str(), u.password.c_str(), u.taxNumber.c_str(),
                         u.signKey.c_str(), nullptr, transaction.c_str(), returnOriginal, nullptr))
        .value_or("");
  };
  // The first query expects RECEIVED and the second the processed results, so the simulator must
  // move on between the two queries.
  const std::string received = status("LEGS1", 0);
  EXPECT_EQ(First(received, "invoiceStatus"), "RECEIVED") << received << host_.Log();
  const std::string done = status("LEGS2", 1);
  EXPECT_EQ(kelvo::test::ElementCount(done, "processingResult"), 3u) << done;
  EXPECT_EQ(kelvo::test::ElementCount(done, "originalRequest"), 3u);
  // In 1.1 the second invoice breaks the schema and is ABORTED; the other two items end DONE in
  // both versions.
  const std::string expectedSecond = version == "1.0" ? "DONE" : "ABORTED";
  EXPECT_EQ(kelvo::test::ElementTexts(done, "invoiceStatus"),
            (std::vector<std::string>{"DONE", expectedSecond, "DONE"}))
      << done;
  // The version of the submission. A 1.0 answer has no such element; the
  // result string writes the unset value, which is "1.0" too.
  EXPECT_EQ(kelvo::test::ElementText(done, "originalRequestVersion"), version);

  const std::string console = capture.Take();
  // Whatever showInConsole says: request, status, length and response of
  // each of the four calls.
  EXPECT_TRUE(Contains(console, "<TokenExchangeRequest")) << console;
  EXPECT_TRUE(Contains(console, " Status code:OK")) << console;
  EXPECT_TRUE(Contains(console, "<QueryInvoiceStatusResponse")) << console;
  // The signing key must appear neither in the console echo nor in the log file.
  EXPECT_FALSE(Contains(console, u.signKey));
  EXPECT_FALSE(Contains(host_.Log(), u.signKey));
}

INSTANTIATE_TEST_SUITE_P(RequestVersions, LegacyRoad, ::testing::Values("1.0", "1.1"),
                         [](const ::testing::TestParamInfo<std::string>& version) {
                           // "1.0" becomes "Version10": characters 0 and 2 are taken and the dot
                           // is skipped, because a test name may not contain one.
                           return "Version" + std::string(1, version.param[0]) + std::string(1, version.param[2]);
                         });

TEST(LegacyObjectInterface, CreationWithoutRequestVersionReportsWhy) {
  const auto& lib = Library();
  HostFolder host(kelvo::test::kNoServiceUri, kelvo::test::LegacyHostChanges());
  // Removing requestVersion makes creation fail, and the reason must name the missing key.
  host.Reconfigure({{"requestVersion", std::nullopt}});
  char* errorText = nullptr;
  // errorText receives the reason; Take turns it into the optional checked below.
  EXPECT_EQ(lib.KelvoLegacyCommunicator_Create(&errorText), nullptr);
  const auto error = Take(lib, errorText);
  ASSERT_TRUE(error);
  EXPECT_TRUE(Contains(*error, "requestVersion")) << *error;
}

// A host whose working folder is not its own names its configuration file.
TEST(LegacyObjectInterface, CreationFromANamedConfigurationFile) {
  const auto& lib = Library();
  HostFolder host(kelvo::test::kNoServiceUri, kelvo::test::LegacyHostChanges());
  // The configuration is moved under a name the default lookup does not search.
  const std::filesystem::path named = host / "legacy.config";
  std::filesystem::rename(host.ConfigurationPath(), named);
  EXPECT_EQ(lib.KelvoLegacyCommunicator_Create(nullptr), nullptr);  // the working folder has none
  KelvoLegacyCommunicator* handle = lib.KelvoLegacyCommunicator_CreateFromFile(named.c_str(), nullptr);
  ASSERT_NE(handle, nullptr) << kelvo::test::LastError(lib).value_or("");
  lib.KelvoLegacyCommunicator_Destroy(handle);
  char* errorText = nullptr;
  // A null path is refused with a reason that names configPath.
  EXPECT_EQ(lib.KelvoLegacyCommunicator_CreateFromFile(nullptr, &errorText), nullptr);
  const auto error = Take(lib, errorText);
  ASSERT_TRUE(error);
  EXPECT_TRUE(Contains(*error, "configPath")) << *error;
}

// Three calls with bad lists, each refused before a request goes out, then calls on a destroyed
// handle.
TEST(LegacyObjectInterface, BadInputGivesANullResultWithTheReasonAndSendsNothing) {
  const auto& lib = Library();
  SimulatorProcess simulator;
  HostFolder host(simulator.BaseUrl(), kelvo::test::LegacyHostChanges());
  const auto& u = kelvo::test::DefaultSimulatorUser();
  kelvo::test::ConsoleCapture capture;
  KelvoLegacyCommunicator* handle = lib.KelvoLegacyCommunicator_Create(nullptr);
  ASSERT_NE(handle, nullptr);
  const char* oneOperation[] = {"CREATE", nullptr};
  const char* twoDocuments[] = {"<a/>", "<b/>", nullptr};
  // One operation but two documents: the lists must be the same length.
  EXPECT_EQ(lib.KelvoLegacyCommunicator_ManageInvoiceOperation(handle, "LEGB1", u.login.c_str(), u.password.c_str(),
                                                               u.taxNumber.c_str(), u.signKey.c_str(), nullptr,
                                                               "TOKEN", oneOperation, twoDocuments, nullptr),
            nullptr);
  EXPECT_TRUE(Contains(kelvo::test::LastError(lib).value_or(""), "operation text"));
  // An unknown operation name is refused, and the reason quotes it.
  const char* unknown[] = {"DELETE", nullptr};
  EXPECT_EQ(lib.KelvoLegacyCommunicator_ManageInvoiceOperation(handle, "LEGB2", u.login.c_str(), u.password.c_str(),
                                                               u.taxNumber.c_str(), u.signKey.c_str(), nullptr,
                                                               "TOKEN", unknown, twoDocuments, nullptr),
            nullptr);
  EXPECT_TRUE(Contains(kelvo::test::LastError(lib).value_or(""), "DELETE"));
  // The documents list is checked too, even though the operation is also unknown, and the reason
  // names the missing list.
  EXPECT_EQ(lib.KelvoLegacyCommunicator_ManageInvoiceOperation(handle, "LEGB3", u.login.c_str(), u.password.c_str(),
                                                               u.taxNumber.c_str(), u.signKey.c_str(), nullptr,
                                                               "TOKEN", unknown, nullptr, nullptr),
            nullptr);
  EXPECT_TRUE(Contains(kelvo::test::LastError(lib).value_or(""), "documents list"));
  // None of the refused calls reached the simulator.
  EXPECT_EQ(simulator.Stat("serviceRequests"), 0u);
  // A live handle writes a log line and returns 1.
  EXPECT_EQ(lib.KelvoLegacyCommunicator_Logger(handle, "a line", host.LogPath().c_str(), 0), 1);

  lib.KelvoLegacyCommunicator_Destroy(handle);
  // A destroyed handle is refused, and the reason names the handle type.
  EXPECT_EQ(lib.KelvoLegacyCommunicator_TokenExchangeOperation(handle, "LEGB4", u.login.c_str(), u.password.c_str(),
                                                               u.taxNumber.c_str(), u.signKey.c_str(),
                                                               u.exchangeKey.c_str(), nullptr),
            nullptr);
  EXPECT_TRUE(Contains(kelvo::test::LastError(lib).value_or(""), "KelvoLegacyCommunicator"));
  // The logger on a destroyed handle returns 0 instead of writing.
  EXPECT_EQ(lib.KelvoLegacyCommunicator_Logger(handle, "a line", host.LogPath().c_str(), 0), 0);
  lib.KelvoLegacyCommunicator_Destroy(handle);  // twice: ignored
  lib.KelvoLegacyCommunicator_Destroy(nullptr);
  const std::string console = capture.Take();
  // The failures of the calls on a live handle are logged and echoed, like
  // every entry.
  EXPECT_TRUE(Contains(console, "DELETE")) << console;
  // The refusal also reaches the configured log file, not just the console.
  EXPECT_TRUE(Contains(host.Log(), "DELETE"));
}

}  // namespace
