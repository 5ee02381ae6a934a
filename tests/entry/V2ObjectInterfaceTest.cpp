// The API 2.0 object interface KelvoV2Communicator_*, called through dlopen
// as a host does: the whole road of an invoice against the simulator's API
// 2.0 service (which checks every digest and signature and validates every
// request against the API 2.0 schema), and bad input refused with a reason.
#include <gtest/gtest.h>

#include "EntryLibrary.h"
#include "support/ApiSchema.h"
#include "support/Api2Documents.h"
#include "support/HostFolder.h"
#include "support/SimulatorProcess.h"
#include "support/XmlTextSearch.h"

namespace {

using kelvo::test::Library;
using kelvo::test::Take;

// Returns the text that ElementText finds for `name`, or an empty string when it finds none. A
// missing element or a failed call therefore compares unequal to any expected value instead of
// throwing, and the test goes on to report it.
std::string First(const std::string& xml, const std::string& name) {
  return kelvo::test::ElementText(xml, name).value_or("");
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A communicator handle released at the end of the scope.
class V2Handle {
 public:
  // The communicator is created with a null argument, and the tests assert that the result is
  // non-null before using it. The destructor passes whatever Create returned to Destroy.
  V2Handle() : handle_(Library().KelvoV2Communicator_Create(nullptr)) {}
  ~V2Handle() { Library().KelvoV2Communicator_Destroy(handle_); }
  // Copying is deleted so that each Create is matched by exactly one Destroy.
  V2Handle(const V2Handle&) = delete;
  V2Handle& operator=(const V2Handle&) = delete;
  KelvoV2Communicator* get() const { return handle_; }

 private:
  KelvoV2Communicator* handle_;
};

// Query parameters in the API 2.0 namespace with a one-day issue-date range. The bad-input test
// builds its API 3.0 variant by rewriting the namespace segment of this text.
const char* const kApi2Params =
    "<invoiceQueryParams xmlns=\"http://schemas.nav.gov.hu/OSA/2.0/api\"><mandatoryQueryParams>"
    "<invoiceIssueDate><dateFrom>2024-03-01</dateFrom><dateTo>2024-03-01</dateTo>"
    "</invoiceIssueDate></mandatoryQueryParams></invoiceQueryParams>";

// Members are constructed in declaration order. The simulator starts first, then the host folder
// is written with the simulator's base URL and the API 2.0 operation paths, and only then is the
// handle created. Destruction runs in reverse, so the handle is released before the folder and the
// simulator go away.
class V2Road : public ::testing::Test {
 protected:
  // An answer of the service: OK, and valid by the API 2.0 schema but for
  // the token exchange's extension class.
  std::string Ok(std::optional<std::string> answer) {
    // On a missing answer the expectation fails and prints the host log and the library's last
    // error. An empty string is then returned, so chained First calls yield "" and the later
    // checks fail with their own messages.
    EXPECT_TRUE(answer) << host_.Log() << "\nlast error: " << kelvo::test::LastError(Library()).value_or("");
    if (!answer) return "";
    EXPECT_EQ(First(*answer, "funcCode"), "OK") << *answer;
    const kelvo::test::ApiSchema* schema = kelvo::test::SharedApiSchema("api-2.0");
    // Validation is skipped when no shared schema is available, and also for the token exchange
    // answer, whose root is the extension class.
    if (schema != nullptr && kelvo::test::RootName(*answer) != "TokenExchangeResponseExt") {
      EXPECT_EQ(schema->Validate(*answer), "") << *answer;
    }
    return *answer;
  }
  // Each call needs its own request id, so each submission passes a fresh one ("V2T1", "V2T2").
  // The result is the decodedExchangeToken text, or "" when the exchange failed.
  std::string Token(const char* requestId) {
    return First(Ok(Take(Library(), Library().KelvoV2Communicator_TokenExchangeOperation(
                                        handle_.get(), requestId, u_.login.c_str(), u_.password.c_str(),
                                        u_.taxNumber.c_str(), u_.signKey.c_str(), u_.exchangeKey.c_str(), nullptr))),
                 "decodedExchangeToken");
  }
  // Polls at most 20 times. The attempt number is appended to the request id, giving "V2S0",
  // "V2S1" and so on, so every query carries a distinct id. `status` starts empty, so First
  // returns "" and the first query is always sent. The last answer is returned even if it never
  // reached DONE, and the caller checks it.
  std::string StatusUntilDone(const std::string& transaction, const std::string& requestId) {
    std::string status;
    for (int attempt = 0; attempt < 20 && First(status, "invoiceStatus") != "DONE"; ++attempt) {
      status = Ok(Take(Library(), Library().KelvoV2Communicator_QueryInvoiceStatusOperation(
                                      handle_.get(), (requestId + std::to_string(attempt)).c_str(),
                                      u_.login.c_str(), u_.password.c_str(), u_.taxNumber.c_str(),
                                      u_.signKey.c_str(), "", transaction.c_str(), 1, nullptr)));
    }
    return status;
  }

  kelvo::test::SimulatorProcess simulator_{kelvo::test::WithSharedSchemas()};
  kelvo::test::HostFolder host_{simulator_.BaseUrl(), kelvo::test::Api2OperationPaths()};
  const kelvo::test::SimulatorUser& u_ = kelvo::test::DefaultSimulatorUser();
  V2Handle handle_;
};

TEST_F(V2Road, EveryOperationOfTheRoadOfAnInvoice) {
  const auto& lib = Library();
  ASSERT_NE(handle_.get(), nullptr);
  const std::string number = "KELVO-V2-ROAD-0001";
  const std::string invoice = kelvo::test::Api2InvoiceDocument(number, u_.taxNumber, "24587193");
  // Operation texts and documents are null-terminated arrays paired by position.
  const char* ops[] = {"CREATE", nullptr};
  const char* docs[] = {invoice.c_str(), nullptr};
  const std::string transaction =
      First(Ok(Take(lib, lib.KelvoV2Communicator_ManageInvoiceOperation(
                             handle_.get(), "V2M1", u_.login.c_str(), u_.password.c_str(), u_.taxNumber.c_str(),
                             u_.signKey.c_str(), "", Token("V2T1").c_str(), ops, docs, nullptr))),
            "transactionId");
  // Every later step looks the invoice up through this transaction, so the test stops here if none
  // came back.
  ASSERT_FALSE(transaction.empty());
  const std::string status = StatusUntilDone(transaction, "V2S");
  EXPECT_EQ(First(status, "invoiceStatus"), "DONE") << status;
  EXPECT_EQ(First(status, "originalRequestVersion"), "2.0") << status;
  EXPECT_TRUE(Contains(status, "originalRequest>")) << "asked for with 1";

  // The two "ignored" arguments are still passed, and the answer must still be OK.
  const auto taxpayer = Ok(Take(lib, lib.KelvoV2Communicator_QueryTaxpayerOperation(
                                         handle_.get(), "V2P1", u_.login.c_str(), u_.password.c_str(),
                                         u_.taxNumber.c_str(), u_.signKey.c_str(), "ignored", "ignored", 1,
                                         nullptr, u_.taxNumber.c_str())));
  EXPECT_EQ(First(taxpayer, "taxpayerValidity"), "true") << taxpayer;
  EXPECT_FALSE(Contains(taxpayer, "incorporation")) << "no such element in API 2.0";

  const auto data = Ok(Take(lib, lib.KelvoV2Communicator_QueryInvoiceDataOperation(
                                     handle_.get(), "V2D1", u_.login.c_str(), u_.password.c_str(),
                                     u_.taxNumber.c_str(), u_.signKey.c_str(), nullptr, number.c_str(), "OUTBOUND",
                                     nullptr, -1)));
  // The data query finds the invoice by its number and must report the transaction of the
  // submission above.
  EXPECT_EQ(First(data, "transactionId"), transaction) << data;

  const auto digest = Ok(Take(lib, lib.KelvoV2Communicator_QueryInvoiceDigestOperation(
                                       handle_.get(), "V2G1", u_.login.c_str(), u_.password.c_str(),
                                       u_.taxNumber.c_str(), u_.signKey.c_str(), nullptr, "OUTBOUND", 1,
                                       kApi2Params)));
  EXPECT_TRUE(Contains(digest, number)) << digest;

  const auto check = Ok(Take(lib, lib.KelvoV2Communicator_QueryInvoiceCheckOperation(
                                      handle_.get(), "V2C1", u_.login.c_str(), u_.password.c_str(),
                                      u_.taxNumber.c_str(), u_.signKey.c_str(), nullptr, number.c_str(),
                                      "OUTBOUND", nullptr, -1)));
  EXPECT_EQ(First(check, "invoiceCheckResult"), "true") << check;
  const auto chain = Ok(Take(lib, lib.KelvoV2Communicator_QueryInvoiceChainDigestOperation(
                                      handle_.get(), "V2H1", u_.login.c_str(), u_.password.c_str(),
                                      u_.taxNumber.c_str(), u_.signKey.c_str(), nullptr, 1, number.c_str(),
                                      "OUTBOUND", "24587193")));
  EXPECT_EQ(First(chain, "invoiceNumber"), number) << chain;
  // The date range is wide enough to include the submission made moments earlier.
  const auto listed = Ok(Take(lib, lib.KelvoV2Communicator_QueryTransactionListOperation(
                                       handle_.get(), "V2L1", u_.login.c_str(), u_.password.c_str(),
                                       u_.taxNumber.c_str(), u_.signKey.c_str(), nullptr, 1,
                                       "2020-01-01T00:00:00Z", "2099-12-31T00:00:00Z", nullptr)));
  EXPECT_TRUE(Contains(listed, transaction)) << listed;
  // API 2.0 has no request status to filter on: refused before sending.
  EXPECT_FALSE(Take(lib, lib.KelvoV2Communicator_QueryTransactionListOperation(
                             handle_.get(), "V2L2", u_.login.c_str(), u_.password.c_str(),
                             u_.taxNumber.c_str(), u_.signKey.c_str(), nullptr, 1, "2020-01-01T00:00:00Z",
                             "2099-12-31T00:00:00Z", "FINISHED"))
                   .has_value());
  // The stage shows that the filter was rejected locally, not by the service.
  EXPECT_EQ(lib.KelvoLastErrorStage(), KELVO_FAILED_BEFORE_SENDING);

  const std::string annulmentDocument = kelvo::test::Api2AnnulmentDocument(number);
  const char* annulOps[] = {"ANNUL", nullptr};
  const char* annulDocs[] = {annulmentDocument.c_str(), nullptr};
  // The annulment takes a new token, "V2T2", rather than reusing the first one.
  const std::string annulment =
      First(Ok(Take(lib, lib.KelvoV2Communicator_ManageAnnulmentOperation(
                             handle_.get(), "V2A1", u_.login.c_str(), u_.password.c_str(), u_.taxNumber.c_str(),
                             u_.signKey.c_str(), "", Token("V2T2").c_str(), annulOps, annulDocs, nullptr))),
            "transactionId");
  ASSERT_FALSE(annulment.empty());
  EXPECT_EQ(First(StatusUntilDone(annulment, "V2SA"), "invoiceStatus"), "DONE");

  // These simulator counters cover every request of the test: none may break the schema or carry a
  // bad signature.
  EXPECT_EQ(simulator_.Stat("schemaViolations"), 0u);
  EXPECT_EQ(simulator_.Stat("rejected.INVALID_REQUEST_SIGNATURE"), 0u);
}

// The counter of service requests is read before any call, and must be unchanged after the local
// refusals.
TEST_F(V2Road, BadInputIsRefusedWithAReasonAndNothingIsSent) {
  const auto& lib = Library();
  const auto sent = [&] { return simulator_.Stat("serviceRequests"); };
  const auto before = sent();
  // A refused call returns no text, and the last error must contain `reason`. ASSERT_TRUE inside
  // this lambda leaves only the lambda, not the test.
  const auto refused = [&](char* result, const std::string& reason) {
    EXPECT_FALSE(Take(lib, result).has_value());
    const auto error = kelvo::test::LastError(lib);
    ASSERT_TRUE(error);
    EXPECT_TRUE(Contains(*error, reason)) << *error;
  };
  // Query parameters of API 3.0.
  std::string api3Params = kApi2Params;
  // Replaces the 7 characters "OSA/2.0" with "OSA/3.0", leaving the rest of the parameters as they
  // are.
  api3Params.replace(api3Params.find("OSA/2.0"), 7, "OSA/3.0");
  refused(lib.KelvoV2Communicator_QueryInvoiceDigestOperation(handle_.get(), "V2B1", u_.login.c_str(),
                                                              u_.password.c_str(), u_.taxNumber.c_str(),
                                                              u_.signKey.c_str(), nullptr, "OUTBOUND", 1,
                                                              api3Params.c_str()),
          "invoiceParams");
  // A direction and an operation text that name no member, too few operation texts.
  refused(lib.KelvoV2Communicator_QueryInvoiceDataOperation(handle_.get(), "V2B2", u_.login.c_str(),
                                                            u_.password.c_str(), u_.taxNumber.c_str(),
                                                            u_.signKey.c_str(), nullptr, "N1", "outbound", nullptr, -1),
          "outbound");
  // Two documents. In `wrongOps` the first text is lowercase, and letter case counts. `oneOp`
  // gives one text for two documents.
  const char* docs[] = {"<a/>", "<b/>", nullptr};
  const char* wrongOps[] = {"create", "CREATE", nullptr};
  refused(lib.KelvoV2Communicator_ManageInvoiceOperation(handle_.get(), "V2B3", u_.login.c_str(), u_.password.c_str(),
                                                         u_.taxNumber.c_str(), u_.signKey.c_str(), "", "T", wrongOps,
                                                         docs, nullptr),
          "create");
  const char* oneOp[] = {"CREATE", nullptr};
  refused(lib.KelvoV2Communicator_ManageInvoiceOperation(handle_.get(), "V2B4", u_.login.c_str(), u_.password.c_str(),
                                                         u_.taxNumber.c_str(), u_.signKey.c_str(), "", "T", oneOp,
                                                         docs, nullptr),
          "operation text");
  // Text that is not UTF-8.
  refused(lib.KelvoV2Communicator_QueryTaxpayerOperation(handle_.get(), "V2B5", u_.login.c_str(), "\xFF\xFE",
                                                         u_.taxNumber.c_str(), u_.signKey.c_str(), "", nullptr, 0,
                                                         nullptr, "24587193"),
          "password");
  // None of the refusals above reached the service.
  EXPECT_EQ(sent(), before);

  // A handle that was destroyed.
  KelvoV2Communicator* gone = lib.KelvoV2Communicator_Create(nullptr);
  ASSERT_NE(gone, nullptr);
  lib.KelvoV2Communicator_Destroy(gone);
  // A call on the destroyed handle fails with an error naming the handle's type, and Logger
  // reports 0.
  refused(lib.KelvoV2Communicator_GenerateSHA512Hash(gone, "x"), "KelvoV2Communicator");
  EXPECT_EQ(lib.KelvoV2Communicator_Logger(gone, "x", host_.LogPath().c_str(), 0), 0);
}

// The handle can still be created without the path key. The missing key only surfaces when the
// operation that needs it is called, and the error names the key.
TEST(V2ObjectInterface, CreationWithoutAPathKeyReportsItAndTheOperationFailsBeforeSending) {
  const auto& lib = Library();
  kelvo::test::SettingChanges changes = kelvo::test::Api2OperationPaths();
  changes["operationQueryTaxpayer"] = std::nullopt;
  // The host folder is written before the handle is created, so the communicator sees the folder
  // without the key.
  const kelvo::test::HostFolder host(kelvo::test::kNoServiceUri, changes);
  const V2Handle handle;
  ASSERT_NE(handle.get(), nullptr);
  const auto& u = kelvo::test::DefaultSimulatorUser();
  EXPECT_FALSE(Take(lib, lib.KelvoV2Communicator_QueryTaxpayerOperation(
                             handle.get(), "R1", u.login.c_str(), u.password.c_str(), u.taxNumber.c_str(),
                             u.signKey.c_str(), "", nullptr, 0, nullptr, "24587193")));
  const auto error = kelvo::test::LastError(lib);
  ASSERT_TRUE(error);
  EXPECT_TRUE(Contains(*error, "operationQueryTaxpayer")) << *error;
  // The host log holds no request element, so nothing was sent.
  EXPECT_FALSE(Contains(host.Log(), "<QueryTaxpayerRequest")) << "nothing was sent";
}

TEST(V2ObjectInterface, DigestsAndSignaturesAreThoseOfApi3) {
  const auto& lib = Library();
  const kelvo::test::HostFolder host;
  const V2Handle v2;
  KelvoV3Communicator* v3 = lib.KelvoV3Communicator_Create(nullptr);
  ASSERT_NE(v2.get(), nullptr);
  ASSERT_NE(v3, nullptr);
  const char* time = "2024-03-15T10:20:30.999Z";
  EXPECT_EQ(Take(lib, lib.KelvoV2Communicator_GenerateRequestSignature(v2.get(), "RID1", time, "key")),
            Take(lib, lib.KelvoV3Communicator_GenerateRequestSignature(v3, "RID1", time, "key")));
  const char* items[] = {"A", "B", nullptr};
  EXPECT_EQ(Take(lib, lib.KelvoV2Communicator_GenerateRequestSignatureWithItems(v2.get(), "RID1", time, "key", items)),
            Take(lib, lib.KelvoV3Communicator_GenerateRequestSignatureWithItems(v3, "RID1", time, "key", items)));
  EXPECT_EQ(Take(lib, lib.KelvoV2Communicator_GenerateSHA512Hash(v2.get(), "abc")),
            Take(lib, lib.KelvoV3Communicator_GenerateSHA512Hash(v3, "abc")));
  // A null text on the V2 handle must digest the same as an empty text on the V3 handle.
  EXPECT_EQ(Take(lib, lib.KelvoV2Communicator_GenerateSHA3_512Hash(v2.get(), nullptr)),
            Take(lib, lib.KelvoV3Communicator_GenerateSHA3_512Hash(v3, "")));
  EXPECT_EQ(lib.KelvoV2Communicator_Logger(v2.get(), "line", host.LogPath().c_str(), 0), 1);
  // The log shows the request id RID1 joined to the time digits 20240315102030, with the .999
  // milliseconds absent, followed by asterisks.
  EXPECT_TRUE(Contains(host.Log(), "RID120240315102030********")) << host.Log();
  lib.KelvoV3Communicator_Destroy(v3);
}

}  // namespace
