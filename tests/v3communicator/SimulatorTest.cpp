// The API 3.0 communicator end to end against the local service simulator
// over real HTTP and HTTPS on loopback: the simulator checks password hashes
// and request signatures with OpenSSL and, when the shared schemas are
// present, validates every request against them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/XmlTree.h"
#include "support/SimulatorProcess.h"
#include "support/UnusedPort.h"
#include "v3communicator/V3TestSupport.h"

namespace kelvo::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;
using Communication::v3::Communicator;
using TextList = Communicator::TextList;

// Asks the service about the fixed tax number "24587193" as the given user. The optional password
// replaces only the user's password, so a test can send a wrong one with every other credential
// intact. An empty optional means the communicator gave no result.
std::optional<std::string> QueryTaxpayer(const Communicator& communicator, const SimulatorUser& user,
                                         const std::optional<std::string>& password = std::nullopt) {
  return communicator.QueryTaxpayerOperation(UniqueRequestId(), user.login, password.value_or(user.password),
                                             user.taxNumber, user.signKey, user.exchangeKey, std::nullopt,
                                             std::nullopt, "24587193");
}

// Throws instead of failing softly, so a test that depends on a token stops at once. The message
// carries the whole answer when the answer holds no decodedExchangeToken element.
std::string ExchangeToken(const Communicator& communicator, const SimulatorUser& user) {
  const auto result = communicator.TokenExchangeOperation(UniqueRequestId(), user.login, user.password,
                                                          user.taxNumber, user.signKey, user.exchangeKey,
                                                          std::nullopt);
  if (!result) throw std::runtime_error("the token exchange gave no result");
  const auto token = ElementText(*result, "decodedExchangeToken");
  if (!token) throw std::runtime_error("the token exchange gave no token: " + *result);
  return *token;
}

// A missing result ends only this helper, not the calling test. The root-name and funcCode checks
// are non-fatal and print the full answer when they fail.
void ExpectOk(const std::optional<std::string>& result, std::string_view root) {
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(RootName(*result), root) << *result;
  EXPECT_EQ(ElementText(*result, "funcCode"), "OK") << *result;
}

// One simulator over plain HTTP for the whole suite.
class AgainstSimulator : public ::testing::Test {
 protected:
  // Each suite built on this fixture, including SimulatorFaults which inherits it, starts one
  // simulator here and deletes it in TearDownTestSuite. Every test in that suite shares it.
  static void SetUpTestSuite() { simulator_ = new SimulatorProcess(WithSharedSchemas()); }
  static void TearDownTestSuite() {
    delete simulator_;
    simulator_ = nullptr;
  }
  // The fault is reset before each test, so a fault a previous test armed and did not use up
  // cannot reach the next test's requests.
  void SetUp() override {
    if (!SharedDir()) std::cout << "note: no ../shared, requests are not checked against the schemas\n";
    simulator_->SetFault("none");
  }

  // Owned by the suite between SetUpTestSuite and TearDownTestSuite; null outside that span.
  static SimulatorProcess* simulator_;
};
SimulatorProcess* AgainstSimulator::simulator_ = nullptr;

// Runs the operations in sequence against one simulator: token, submission, status, taxpayer,
// data, digest and annulment. It then checks that the simulator refused nothing and that no secret
// reached the log.
TEST_F(AgainstSimulator, EveryOperationIsAcceptedWithValidSignaturesAndSchemaValidRequests) {
  HostFolder folder(simulator_->BaseUrl());
  const Communicator communicator;
  const SimulatorUser& user = DefaultSimulatorUser();
  // A per-run unique number keeps these invoices apart from those of earlier tests. The "A"
  // invoice is later queried and the "B" invoice annulled.
  const std::string number = "KT-" + UniqueRequestId();

  // Submission of two invoices with a fresh token.
  const std::string token = ExchangeToken(communicator, user);
  // The operation list and the document list have the same length and pair up by position: two
  // CREATEs for two invoices.
  const auto submitted = communicator.ManageInvoiceOperation(
      UniqueRequestId(), user.login, user.password, user.taxNumber, user.signKey, user.exchangeKey, token,
      TextList{std::vector<std::optional<std::string>>{"CREATE", "CREATE"}},
      TextList{std::vector<std::optional<std::string>>{InvoiceDocument(number + "A", user.taxNumber, "24587193"),
                                                       InvoiceDocument(number + "B", user.taxNumber, "24587193")}},
      std::nullopt);
  ExpectOk(submitted, "ManageInvoiceResponse");
  const auto transactionId = ElementText(*submitted, "transactionId");
  ASSERT_TRUE(transactionId.has_value());

  // Status until the outcome is there, with the original request asked for.
  std::optional<std::string> status;
  // Polls up to 10 times with no pause and stops once both invoices have a status and none is
  // still RECEIVED. The checks after the loop run even when all 10 attempts were used.
  for (int attempt = 0; attempt < 10; ++attempt) {
    status = communicator.QueryInvoiceStatusOperation(UniqueRequestId(), user.login, user.password, user.taxNumber,
                                                      user.signKey, user.exchangeKey, *transactionId, true,
                                                      std::nullopt);
    ExpectOk(status, "QueryTransactionStatusResponse");
    if (ElementCount(*status, "invoiceStatus") == 2 && status->find(">RECEIVED<") == std::string::npos) break;
  }
  EXPECT_EQ(ElementCount(*status, "processingResult"), 2u) << *status;
  EXPECT_THAT(*status, HasSubstr(">DONE<"));
  EXPECT_EQ(ElementCount(*status, "originalRequest"), 2u) << *status;
  // The same query with the original-request flag false must return no originalRequest elements.
  const auto withoutOriginal = communicator.QueryInvoiceStatusOperation(
      UniqueRequestId(), user.login, user.password, user.taxNumber, user.signKey, user.exchangeKey, *transactionId,
      false, std::nullopt);
  ExpectOk(withoutOriginal, "QueryTransactionStatusResponse");
  EXPECT_EQ(ElementCount(*withoutOriginal, "originalRequest"), 0u);

  ExpectOk(QueryTaxpayer(communicator, user), "QueryTaxpayerResponse");

  // The answer carries the submitted document Base64-encoded. InvoiceDocument must therefore give
  // the same bytes for the same arguments, or the comparison below fails.
  const auto data = communicator.QueryInvoiceDataOperation(UniqueRequestId(), user.login, user.password,
                                                           user.taxNumber, user.signKey, std::nullopt, number + "A",
                                                           "OUTBOUND", "99999999", -1);
  ExpectOk(data, "QueryInvoiceDataResponse");
  EXPECT_EQ(ElementText(*data, "invoiceData"), Base64(InvoiceDocument(number + "A", user.taxNumber, "24587193")));

  // The date interval fills the Item of the mandatory query parameters, which are emplaced because
  // the digest query needs them. The digest asks for page 1 of OUTBOUND invoices.
  api::v3::InvoiceQueryParamsType params;
  api::v3::DateIntervalParamType interval;
  interval.dateFrom = api::xml::DateTime::FromParts(2024, 3, 1, 0, 0, 0, 0, api::xml::DateTimeKind::Unspecified);
  interval.dateTo = api::xml::DateTime::FromParts(2024, 3, 31, 0, 0, 0, 0, api::xml::DateTimeKind::Unspecified);
  params.mandatoryQueryParams.emplace().Item = interval;
  const auto digest = communicator.QueryInvoiceDigestOperation(UniqueRequestId(), user.login, user.password,
                                                               user.taxNumber, user.signKey, std::nullopt,
                                                               "OUTBOUND", 1, params);
  ExpectOk(digest, "QueryInvoiceDigestResponse");
  EXPECT_THAT(*digest, HasSubstr(number + "A"));

  // A fresh token is fetched because the first one was spent on the submission; the token test
  // below shows a spent token is refused.
  const std::string annulToken = ExchangeToken(communicator, user);
  const auto annulled = communicator.ManageAnnulmentOperation(
      UniqueRequestId(), user.login, user.password, user.taxNumber, user.signKey, user.exchangeKey, annulToken,
      TextList{std::vector<std::optional<std::string>>{"ANNUL"}},
      TextList{std::vector<std::optional<std::string>>{AnnulmentDocument(number + "B")}}, std::nullopt);
  ExpectOk(annulled, "ManageAnnulmentResponse");

  // Nothing was refused on the way (signatures, schemas, tokens).
  for (const auto& [key, value] : simulator_->Stats()) {
    if (key.starts_with("rejected.")) ADD_FAILURE() << key << "=" << value;
  }
  // Neither the password nor the exchange key may appear anywhere in the communication log.
  EXPECT_THAT(folder.Log(), Not(HasSubstr(user.password)));
  EXPECT_THAT(folder.Log(), Not(HasSubstr(user.exchangeKey)));
}

// Submits the documents in one request and asks for the transaction's status
// until it is processed; the last status answer.
std::string SubmitAndWait(const Communicator& communicator, const SimulatorUser& user,
                          const std::vector<std::optional<std::string>>& documents) {
  // Unlike the first test, the exchange key is passed as an empty string and the token is
  // exchanged inline. Each document gets its own CREATE.
  const auto submitted = communicator.ManageInvoiceOperation(
      UniqueRequestId(), user.login, user.password, user.taxNumber, user.signKey, "",
      ExchangeToken(communicator, user),
      TextList{std::vector<std::optional<std::string>>(documents.size(), "CREATE")}, TextList{documents},
      std::nullopt);
  // A readable placeholder makes a later HasSubstr check fail with text that explains what
  // happened.
  if (!submitted) return "(no answer)";
  // A missing transactionId becomes empty, and the status is still asked for with it.
  const auto transactionId = ElementText(*submitted, "transactionId").value_or("");
  std::string status;
  // Keeps asking while the status is empty, which includes no answer, or still contains RECEIVED.
  // It stops after at most 10 attempts.
  for (int attempt = 0; attempt < 10 && (status.empty() || status.find(">RECEIVED<") != std::string::npos);
       ++attempt) {
    status = communicator
                 .QueryInvoiceStatusOperation(UniqueRequestId(), user.login, user.password, user.taxNumber,
                                              user.signKey, "", transactionId, false, std::nullopt)
                 .value_or("");
  }
  return status;
}

// The service checks electronicInvoiceHash of an invoice that is itself the
// electronic invoice against its own digest of invoiceData.
TEST_F(AgainstSimulator, AnInvoiceThatIsTheElectronicInvoiceIsAcceptedWithItsHash) {
  HostFolder folder(simulator_->BaseUrl());
  const Communicator communicator;
  const SimulatorUser& user = DefaultSimulatorUser();
  // Switches the completenessIndicator from false to true. The false indicator must be in the
  // document: find would give npos and replace would throw std::out_of_range.
  std::string electronic = InvoiceDocument("KT-E-" + UniqueRequestId(), user.taxNumber, "24587193");
  const std::string indicator = "<completenessIndicator>false</completenessIndicator>";
  electronic.replace(electronic.find(indicator), indicator.size(),
                     "<completenessIndicator>true</completenessIndicator>");
  const std::string status = SubmitAndWait(communicator, user, {electronic});
  EXPECT_THAT(status, HasSubstr(">DONE<"));
  EXPECT_THAT(status, Not(HasSubstr("INVALID_ELECTRONIC_INVOICE_HASH")));
}

// retryQueries repeats what is safe to repeat after a transport failure or
// a 503, each time after a longer pause, and never a submission: a repeated
// submission would report its invoices twice.
TEST_F(AgainstSimulator, QueriesAreRepeatedAfterTransportFailuresAndSubmissionsNever) {
  // retryQueries "2" allows up to 3 attempts. With a 10 ms pause setting, the log checked below
  // reports the pause before the third attempt as 20 ms.
  HostFolder folder(simulator_->BaseUrl(), {{"retryQueries", "2"}, {"retryPauseMilliseconds", "10"}});
  const Communicator communicator;
  const SimulatorUser& user = DefaultSimulatorUser();
  // count is how many coming requests the fault hits, and posts is the expected difference in the
  // simulator's serviceRequests counter.
  struct Row {
    const char* fault;
    long count;
    std::uint64_t posts;       // service requests the call made
    const char* resultRoot;    // empty: no result
  };
  // For example, a 503 on 2 requests makes 3 posts and the third succeeds. A 503 on 3 requests
  // uses up all attempts and returns the last error answer. A 500 and a truncated body are never
  // repeated.
  const Row queries[] = {
      {"reset-before-status", 1, 2, "QueryTaxpayerResponse"},
      {"truncated-body", 1, 1, ""},  // the service processed it: not repeated
      {"error-503-unavailable", 2, 3, "QueryTaxpayerResponse"},
      {"error-503-unavailable", 3, 3, "GeneralErrorResponse"},
      {"close-before-status", 3, 3, ""},
      {"error-500-general-error", 1, 1, "GeneralErrorResponse"},
  };
  for (const Row& row : queries) {
    SCOPED_TRACE(std::string(row.fault) + " x" + std::to_string(row.count));
    simulator_->SetFault(row.fault, row.count);
    // The counter only grows, so each row measures its own difference.
    const auto before = simulator_->Stat("serviceRequests");
    const auto result = QueryTaxpayer(communicator, user);
    EXPECT_EQ(simulator_->Stat("serviceRequests") - before, row.posts);
    EXPECT_EQ(result ? RootName(*result) : "", row.resultRoot) << folder.Log();
  }
  EXPECT_THAT(folder.Log(), HasSubstr("Attempt 2 of 3 got no usable answer"));
  EXPECT_THAT(folder.Log(), HasSubstr("the request goes again in 20 ms"));

  // Faults are cleared first so the token exchange itself is not hit.
  simulator_->SetFault("none");
  const std::string token = ExchangeToken(communicator, user);
  // Each fault hits only the submission's one request. Counting exactly one post shows the
  // communicator did not send it again.
  for (const char* fault : {"reset-before-status", "error-503-unavailable"}) {
    SCOPED_TRACE(fault);
    simulator_->SetFault(fault, 1);
    const auto before = simulator_->Stat("serviceRequests");
    const auto submitted = communicator.ManageInvoiceOperation(
        UniqueRequestId(), user.login, user.password, user.taxNumber, user.signKey, "", token,
        TextList{std::vector<std::optional<std::string>>{"CREATE"}},
        TextList{std::vector<std::optional<std::string>>{InvoiceDocument("KT-R-1", user.taxNumber, "24587193")}},
        std::nullopt);
    EXPECT_EQ(simulator_->Stat("serviceRequests") - before, 1u) << "a submission went twice";
  }
}

// For each user SimulatorUsers gives, the decrypted token must be non-empty and must never appear
// in the log. A second submission with the same token must come back as INVALID_EXCHANGE_TOKEN.
TEST_F(AgainstSimulator, TokensOfEveryKeyLengthAreDecryptedAndAreSingleUse) {
  HostFolder folder(simulator_->BaseUrl());
  const Communicator communicator;
  for (const SimulatorUser& user : SimulatorUsers()) {
    SCOPED_TRACE(user.login);
    const std::string token = ExchangeToken(communicator, user);
    EXPECT_FALSE(token.empty());
    EXPECT_THAT(folder.Log(), Not(HasSubstr(token)));
    // A token serves one submission only.
    const TextList operations{std::vector<std::optional<std::string>>{"CREATE"}};
    const TextList documents{std::vector<std::optional<std::string>>{
        InvoiceDocument("KT-" + UniqueRequestId(), user.taxNumber, "24587193")}};
    ExpectOk(communicator.ManageInvoiceOperation(UniqueRequestId(), user.login, user.password, user.taxNumber,
                                                 user.signKey, "", token, operations, documents, std::nullopt),
             "ManageInvoiceResponse");
    const auto again = communicator.ManageInvoiceOperation(UniqueRequestId(), user.login, user.password,
                                                           user.taxNumber, user.signKey, "", token, operations,
                                                           documents, std::nullopt);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(ElementText(*again, "errorCode"), "INVALID_EXCHANGE_TOKEN");
  }
}

// A refused password still yields the service's error document as the result, not an empty
// optional. The log shows a normal answered exchange with no failure entry.
TEST_F(AgainstSimulator, AWrongPasswordComesBackAsTheServicesErrorAnswer) {
  HostFolder folder(simulator_->BaseUrl());
  const auto result = QueryTaxpayer(Communicator(), DefaultSimulatorUser(), "not the password");
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(RootName(*result), "GeneralErrorResponse");
  EXPECT_THAT(Kinds(ParseLog(folder.Log())), ElementsAre("signature", "request", "status", "length", "response"));
}

// Statistics are reset so that the last* values describe only this one query. The announced
// Content-Length must equal the body bytes the simulator actually read.
TEST_F(AgainstSimulator, EveryRequestAnnouncesItsBodyWithExpectContinue) {
  HostFolder folder(simulator_->BaseUrl());
  simulator_->ResetStats();
  ExpectOk(QueryTaxpayer(Communicator(), DefaultSimulatorUser()), "QueryTaxpayerResponse");
  const auto stats = simulator_->Stats();
  EXPECT_EQ(stats.at("lastExpect"), "100-continue");
  EXPECT_EQ(stats.at("lastContentType"), "application/xml");
  EXPECT_EQ(stats.at("lastAccept"), "application/xml");
  EXPECT_EQ(stats.at("lastContentLength"), stats.at("lastBodyBytes"));
}

// A row names the simulator fault and the log entry kinds expected after the first two. resultRoot
// is the expected result root, and nullopt means no result. lengthEntry is the expected text of
// the Response length entry, and nullopt skips that check.
struct FaultRow {
  std::string mode;
  std::vector<std::string> kinds;  // after the signature base and the request
  std::optional<std::string> resultRoot;
  std::optional<std::string> lengthEntry;
};

// Lets gtest print a parameter by its mode name.
std::ostream& operator<<(std::ostream& out, const FaultRow& row) { return out << row.mode; }

class SimulatorFaults : public AgainstSimulator, public ::testing::WithParamInterface<FaultRow> {};

TEST_P(SimulatorFaults, EachFaultEndsAsThePipelineSays) {
  const FaultRow& row = GetParam();
  // The 3-second request timeout bounds how long the "silent" fault can block the call.
  HostFolder folder(simulator_->BaseUrl(), {{"requestTimeoutSeconds", "3"}});
  simulator_->SetFault(row.mode, 1);

  const auto result = QueryTaxpayer(Communicator(), DefaultSimulatorUser());

  std::vector<std::string> expected{"signature", "request"};
  expected.insert(expected.end(), row.kinds.begin(), row.kinds.end());
  const std::vector<LogEntry> entries = ParseLog(folder.Log());
  EXPECT_THAT(Kinds(entries), ElementsAreArray(expected)) << folder.Log();
  if (row.resultRoot) {
    ASSERT_TRUE(result.has_value()) << folder.Log();
    EXPECT_EQ(RootName(*result), *row.resultRoot);
    // A returned result never keeps an XML declaration, even when the service sent one with a BOM.
    EXPECT_FALSE(result->starts_with("<?xml"));
  } else {
    // The message is only built when the check fails, that is when a result is present, so
    // dereferencing it there is defined.
    EXPECT_FALSE(result.has_value()) << *result;
  }
  // entries[3] is the length entry, after signature, request and status. "-1" is expected when the
  // answer was chunked or had no Content-Length.
  if (row.lengthEntry) {
    ASSERT_GE(entries.size(), 4u);
    EXPECT_EQ(AfterTimestamp(entries[3].text), " Response length: " + *row.lengthEntry);
  }
  // Archived answers are also stored without their XML declaration.
  for (const auto& archived : folder.ArchiveFiles()) {
    EXPECT_FALSE(ReadFile(archived).starts_with("<?xml")) << "archived with its declaration";
  }
}

const std::vector<std::string> kAnswered{"status", "length", "response"};
const std::vector<std::string> kAnsweredThenFailed{"status", "length", "response", "failure"};

// A 500 with a general-error body is still returned as a result. An empty or HTML 500 body, a body
// that is not XML, a truncated body or an oversized body ends as a failure. A 200 carrying a
// general error or the wrong root is logged and then fails. A reset, a close or silence before the
// status line is a transport failure.
INSTANTIATE_TEST_SUITE_P(
    FailureTable, SimulatorFaults,
    ::testing::Values(FaultRow{"error-500-general-error", kAnswered, "GeneralErrorResponse", std::nullopt},
                      FaultRow{"error-400-general-exception", kAnswered, "GeneralExceptionResponse", std::nullopt},
                      FaultRow{"error-500-empty", {"failure"}, std::nullopt, std::nullopt},
                      FaultRow{"error-500-html", {"failure"}, std::nullopt, std::nullopt},
                      FaultRow{"ok-general-error", kAnsweredThenFailed, std::nullopt, std::nullopt},
                      FaultRow{"ok-not-xml", {"failure"}, std::nullopt, std::nullopt},
                      FaultRow{"ok-bom-declaration", kAnswered, "QueryTaxpayerResponse", std::nullopt},
                      FaultRow{"ok-no-declaration", kAnswered, "QueryTaxpayerResponse", std::nullopt},
                      FaultRow{"ok-wrong-root", kAnsweredThenFailed, std::nullopt, std::nullopt},
                      FaultRow{"chunked", kAnswered, "QueryTaxpayerResponse", "-1"},
                      FaultRow{"no-content-length", kAnswered, "QueryTaxpayerResponse", "-1"},
                      FaultRow{"reset-before-status", {"transport"}, std::nullopt, std::nullopt},
                      FaultRow{"close-before-status", {"transport"}, std::nullopt, std::nullopt},
                      FaultRow{"silent", {"transport"}, std::nullopt, std::nullopt},
                      FaultRow{"truncated-body", {"failure"}, std::nullopt, std::nullopt},
                      FaultRow{"huge-body", {"failure"}, std::nullopt, std::nullopt},
                      FaultRow{"huge-body-chunked", {"failure"}, std::nullopt, std::nullopt}),
    [](const ::testing::TestParamInfo<FaultRow>& fault) {
      // Test names may hold only letters, digits and underscores, so for example "error-500-empty"
      // becomes "error_500_empty".
      std::string name;
      for (const char c : fault.param.mode) name += c == '-' ? '_' : c;
      return name;
    });

// A port with no listener ends as a transport entry with a non-empty message. An address without a
// scheme, or with the ftp scheme, ends as an operation failure instead.
TEST(Transport, NoConnectionIsATransportFailureAndAnUnusableAddressAnOperationFailure) {
  {
    HostFolder folder("http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()));
    EXPECT_FALSE(QueryTaxpayer(Communicator(), DefaultSimulatorUser()).has_value());
    const auto entries = ParseLog(folder.Log());
    EXPECT_THAT(Kinds(entries), ElementsAre("signature", "request", "transport"));
    EXPECT_FALSE(entries.back().text.empty());
  }
  for (const std::string uri : {"127.0.0.1:9/no-scheme", "ftp://127.0.0.1:9"}) {
    HostFolder folder(uri);
    EXPECT_FALSE(QueryTaxpayer(Communicator(), DefaultSimulatorUser()).has_value());
    EXPECT_THAT(Kinds(ParseLog(folder.Log())), ElementsAre("signature", "request", "failure")) << uri;
  }
}

SimulatorOptions Https(std::string tlsMin = {}, std::string tlsMax = {}) {
  SimulatorOptions options;
  options.https = true;
  options.tlsMin = std::move(tlsMin);
  options.tlsMax = std::move(tlsMax);
  return options;
}

// With the simulator's CA bundle configured, the query succeeds over TLSv1.2. Without the bundle,
// the certificate is not trusted. Against simulators pinned to TLS 1.1 or to TLS 1.3, no
// connection is made. Each of these failures is logged as a transport failure.
TEST(Https, OnlyTls12IsOfferedAndTheConfiguredCaBundleIsTrusted) {
  SimulatorProcess simulator(Https());
  {
    HostFolder folder(simulator.BaseUrl(), {{"caBundlePath", simulator.CaBundlePath().string()}});
    ExpectOk(QueryTaxpayer(Communicator(), DefaultSimulatorUser()), "QueryTaxpayerResponse");
    EXPECT_EQ(simulator.Stats().at("lastTlsVersion"), "TLSv1.2");
  }
  {
    // Without the bundle the simulator's own certificate is not trusted.
    HostFolder folder(simulator.BaseUrl());
    EXPECT_FALSE(QueryTaxpayer(Communicator(), DefaultSimulatorUser()).has_value());
    EXPECT_THAT(Kinds(ParseLog(folder.Log())), ElementsAre("signature", "request", "transport"));
  }
  for (const auto& [tlsMin, tlsMax] : {std::pair<std::string, std::string>{"1.1", "1.1"}, {"1.3", "1.3"}}) {
    // Each pinned simulator is its own process and is stopped at the end of its loop iteration.
    SimulatorProcess pinned(Https(tlsMin, tlsMax));
    HostFolder folder(pinned.BaseUrl(), {{"caBundlePath", pinned.CaBundlePath().string()}});
    EXPECT_FALSE(QueryTaxpayer(Communicator(), DefaultSimulatorUser()).has_value()) << "TLS " << tlsMin;
    EXPECT_THAT(Kinds(ParseLog(folder.Log())), ElementsAre("signature", "request", "transport")) << tlsMin;
  }
}

// Twenty queries, each through a new Communicator, must reach the simulator over a single
// connection, so the open TLS connection outlives the Communicator that made it. The statistics
// are reset after the folder is set up so the counts cover only the loop.
TEST(Https, SequentialQueriesThroughNewCommunicatorsShareOneTlsConnection) {
  SimulatorProcess simulator(Https());
  HostFolder folder(simulator.BaseUrl(), {{"caBundlePath", simulator.CaBundlePath().string()}});
  simulator.ResetStats();
  for (int i = 0; i < 20; ++i) {
    ExpectOk(QueryTaxpayer(Communicator(), DefaultSimulatorUser()), "QueryTaxpayerResponse");
  }
  EXPECT_EQ(simulator.Stat("requests"), 20u);
  EXPECT_EQ(simulator.Stat("connections"), 1u);
}

// Every line of a log written by many threads belongs to one whole entry: a
// timestamped entry, a signature base, or a line inside an XML entry that
// started above it and is not yet closed.
void ExpectWholeEntries(const std::string& log, std::size_t operations) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < log.size();) {
    const std::size_t end = log.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "the log ends inside a line";
    lines.push_back(log.substr(start, end - start));
    start = end + 2;
  }
  std::size_t requests = 0;
  std::size_t responses = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!StartsWithLogTimestamp(lines[i])) {
      EXPECT_TRUE(lines[i].ends_with("********")) << "a stray line: " << lines[i];
      continue;
    }
    const std::string rest = AfterTimestamp(lines[i]);
    if (!rest.starts_with("<")) continue;
    std::string entry = rest;
    // The entry's first line carries a timestamp, so it never starts with "</" and the loop always
    // takes at least one more line.
    while (!lines[i].starts_with("</")) {
      ASSERT_LT(i + 1, lines.size());
      ++i;
      ASSERT_TRUE(lines[i].starts_with(" ") || lines[i].starts_with("</")) << "interleaved: " << lines[i];
      entry += "\n" + lines[i];
    }
    // A line from another thread inside an entry would either fail the indentation check above or
    // make this parse fail.
    EXPECT_NO_THROW(platform::ParseXmlDocument(entry));
    (RootName(entry) == "QueryTaxpayerRequest" ? requests : responses) += 1;
  }
  EXPECT_EQ(requests, operations);
  EXPECT_EQ(responses, operations);
}

// Eight threads each send 10 taxpayer queries, taking users round-robin by thread index. Every
// query must succeed, the shared log must hold 80 whole request entries and 80 whole response
// entries, and there may be no more archive files than operations.
TEST_F(AgainstSimulator, ManyThreadsAtOnceKeepTheirLogEntriesWhole) {
  HostFolder folder(simulator_->BaseUrl());
  constexpr int kThreads = 8;
  constexpr int kEach = 10;
  std::atomic<int> succeeded{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The counter is captured by reference and is atomic because all threads increase it. The
    // thread index is captured by value so each thread keeps its own user.
    threads.emplace_back([&, t] {
      const SimulatorUser& user = SimulatorUsers()[static_cast<std::size_t>(t) % SimulatorUsers().size()];
      for (int i = 0; i < kEach; ++i) {
        const auto result = QueryTaxpayer(Communicator(), user);
        if (result && RootName(*result) == "QueryTaxpayerResponse") ++succeeded;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(succeeded.load(), kThreads * kEach);
  ExpectWholeEntries(folder.Log(), kThreads * kEach);
  EXPECT_LE(folder.ArchiveFiles().size(), static_cast<std::size_t>(kThreads * kEach));
}

}  // namespace
}  // namespace kelvo::test
