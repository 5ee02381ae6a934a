// The simulator's API 1.x generation at /invoiceService/v1/, checked with
// hand-made requests: its answers in /OSA/1.0/api, the authentication with
// plain-text digests and the SHA-512 signature over the CRC-32 checksums, the
// validation by the request's version, and the fault modes it shares.
#include <gtest/gtest.h>

#include <functional>

#include "Requests.h"
#include "support/ApiSchema.h"
#include "support/SimulatorProcess.h"

namespace kelvo::test::simulator {
namespace {

// The "{namespace}" prefix that RootName puts in front of the local name of API 1.0 answers.
constexpr std::string_view kApi = "{http://schemas.nav.gov.hu/OSA/1.0/api}";

// Builds the path of the named operation under the v1 generation.
std::string Operation(std::string_view name) { return SimulatorProcess::OperationPath(name, "v1"); }

// True when valid by the schema of the request version, or when there are no
// schemas to judge by.
bool ValidAnswer(const std::string& xml, const std::string& version = "1.1") {
  // SharedApiSchema gives null when the schema is absent. Validate returns the errors it found, so
  // an empty list means the answer is valid.
  const ApiSchema* schema = SharedApiSchema("api-" + version);
  return schema == nullptr || schema->Validate(xml).empty();
}

// A single annulment document in the 1.0 data namespace. LegacySubmission Base64-encodes it, and
// the tests send it with both ANNUL and CREATE.
const char* const kInvoice =
    "<Invoice xmlns=\"http://schemas.nav.gov.hu/OSA/1.0/data\"><invoiceAnnulment>"
    "<annulmentReference>INV-1</annulmentReference><annulmentTimestamp>2020-07-01T10:00:00.000Z</annulmentTimestamp>"
    "<annulmentCode>ERRATIC_DATA</annulmentCode><annulmentReason>Technikai hiba</annulmentReason>"
    "</invoiceAnnulment></Invoice>";

// Posts a token exchange in the given version and checks the status, the root, the echoed
// requestVersion and the schema. It then Base64-decodes encodedExchangeToken and AES-ECB-decrypts
// it with the user's exchange key. The checks are EXPECTs, so decryption is still attempted when
// one of them fails.
std::string ExchangeToken(SimulatorProcess& simulator, const std::string& version) {
  Envelope envelope;
  const auto answer =
      simulator.Post(Operation("tokenExchange"), LegacyRequest("TokenExchangeRequest", envelope, version));
  EXPECT_EQ(answer.status, 200) << answer.body;
  EXPECT_EQ(RootName(answer.body), std::string(kApi) + "TokenExchangeResponse");
  EXPECT_EQ(ElementText(answer.body, "requestVersion"), version);
  EXPECT_TRUE(ValidAnswer(answer.body, version)) << answer.body;
  return AesEcbDecrypt(envelope.user.exchangeKey, FromBase64(ElementText(answer.body, "encodedExchangeToken")));
}

TEST(LegacySimulator, AnswersTheThreeOperationsInEitherVersion) {
  SimulatorProcess simulator(WithSharedSchemas());
  for (const std::string version : {"1.0", "1.1"}) {
    SCOPED_TRACE(version);
    const std::string token = ExchangeToken(simulator, version);
    // The decrypted token the simulator issues is 48 bytes long.
    EXPECT_EQ(token.size(), 48u);
    const auto submission = simulator.Post(
        Operation("manageInvoice"), LegacySubmission(Envelope{}, version, token, {{"ANNUL", kInvoice}}));
    EXPECT_EQ(submission.status, 200) << submission.body;
    EXPECT_TRUE(ValidAnswer(submission.body, version)) << submission.body;
    const std::string transaction = ElementText(submission.body, "transactionId");
    ASSERT_FALSE(transaction.empty()) << submission.body;
    std::string status;
    // The same transaction is queried twice. The status moves from RECEIVED to DONE between the
    // queries, so the concatenated string is "RECEIVED DONE ".
    for (int query = 0; query < 2; ++query) {
      const auto answer = simulator.Post(
          Operation("queryInvoiceStatus"),
          LegacyRequest("QueryInvoiceStatusRequest", Envelope{}, version,
                        "<transactionId>" + transaction + "</transactionId>"));
      EXPECT_EQ(answer.status, 200) << answer.body;
      EXPECT_TRUE(ValidAnswer(answer.body, version)) << answer.body;
      status += ElementText(answer.body, "invoiceStatus") + " ";
    }
    EXPECT_EQ(status, "RECEIVED DONE ");
  }
}

TEST(LegacySimulator, AuthenticatesWithTheSha512SignatureOverTheChecksums) {
  SimulatorProcess simulator;
  const std::string token = ExchangeToken(simulator, "1.1");
  // A 1.1 status query for the transaction id NONE. With the right credentials it is still
  // answered with a QueryInvoiceStatusResponse.
  const auto statusQuery = [](Envelope& e) {
    return LegacyRequest("QueryInvoiceStatusRequest", e, "1.1", "<transactionId>NONE</transactionId>");
  };
  // A builder fills a fresh Envelope and returns the request body. An empty errorCode expects no
  // errorCode element, because ElementText returns an empty string when the element is missing.
  struct Case {
    const char* name;
    std::string path;
    std::function<std::string(Envelope&)> request;
    int status;
    const char* errorCode;
    const char* root;
  };
  const std::vector<Case> cases{
      {"right credentials", Operation("queryInvoiceStatus"), statusQuery, 200, "", "QueryInvoiceStatusResponse"},
      {"wrong password", Operation("queryInvoiceStatus"),
       [&](Envelope& e) {
         // Changing the password changes the SHA-512 password hash, so the answer is 401.
         e.user.password = "not the password";
         return statusQuery(e);
       },
       401, "INVALID_SECURITY_USER", "GeneralErrorResponse"},
      {"SHA3-512 signature of the same base", Operation("queryInvoiceStatus"),
       [&](Envelope& e) {
         // Request signs the untouched envelope with SHA3-512 over the same signature base. The v1
         // endpoint expects SHA-512, so this signature is rejected with 400.
         e.signatureOverride = ElementText(Request("QueryInvoiceStatusRequest", e), "requestSignature");
         return statusQuery(e);
       },
       400, "INVALID_REQUEST_SIGNATURE", "GeneralErrorResponse"},
      {"submission signed without its checksums", Operation("manageInvoice"),
       [&](Envelope& e) {
         // This signature is computed before LegacySubmission adds the CRC-32 checksums of the
         // items to the base, so it does not match the submission that is sent.
         e.signatureOverride = ElementText(LegacyRequest("ManageInvoiceRequest", e, "1.1"), "requestSignature");
         return LegacySubmission(e, "1.1", token, {{"CREATE", kInvoice}});
       },
       400, "INVALID_REQUEST_SIGNATURE", "GeneralErrorResponse"},
      {"submission signed over its checksums", Operation("manageInvoice"),
       [&](Envelope& e) { return LegacySubmission(e, "1.1", token, {{"CREATE", kInvoice}}); }, 200, "",
       "ManageInvoiceResponse"},
  };
  // Each case gets a new Envelope and so a new request id; reusing an id would trip
  // REQUEST_ID_NOT_UNIQUE.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Envelope envelope;
    const auto answer = simulator.Post(c.path, c.request(envelope));
    EXPECT_EQ(answer.status, c.status) << answer.body;
    EXPECT_EQ(ElementText(answer.body, "errorCode"), c.errorCode);
    EXPECT_EQ(RootName(answer.body), std::string(kApi) + c.root);
    EXPECT_TRUE(ValidAnswer(answer.body)) << answer.body;
  }
  // A request identifier is accepted once.
  Envelope envelope;
  // The same envelope is sent twice, so both requests carry the same requestId. The first is
  // accepted and the second is refused.
  EXPECT_EQ(simulator.Post(Operation("queryInvoiceStatus"), statusQuery(envelope)).status, 200);
  const auto again = simulator.Post(Operation("queryInvoiceStatus"), statusQuery(envelope));
  EXPECT_EQ(ElementText(again.body, "errorCode"), "REQUEST_ID_NOT_UNIQUE");
}

TEST(LegacySimulator, ValidatesByTheSchemaOfTheRequestVersion) {
  SimulatorProcess simulator(WithSharedSchemas());
  // The test is skipped when the 1.0 schema cannot be loaded, because without it there is no
  // schema to violate.
  if (!SharedApiSchema("api-1.0")) GTEST_SKIP() << "../shared/schemas is absent in this clone";
  const auto unknownVersion =
      simulator.Post(Operation("tokenExchange"), LegacyRequest("TokenExchangeRequest", Envelope{}, "1.2"));
  EXPECT_EQ(unknownVersion.status, 400) << unknownVersion.body;
  EXPECT_EQ(ElementText(unknownVersion.body, "errorCode"), "SCHEMA_VIOLATION");
  EXPECT_EQ(simulator.Stat("schemaViolations"), 1u);
}

TEST(LegacySimulator, UnknownOperationsAndFaultsAnswerInTheApi1Namespace) {
  SimulatorProcess simulator;
  // An unknown v1 operation gets 404 with a GeneralExceptionResponse in the 1.0 api namespace, not
  // the 3.0 one.
  const auto unknown = simulator.Post(Operation("manageAnnulment"), "<x/>");
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(RootName(unknown.body), std::string(kApi) + "GeneralExceptionResponse");
  EXPECT_TRUE(ValidAnswer(unknown.body)) << unknown.body;
  // Sets the error-500-general-error fault on the simulator with the value 1. The token exchange
  // that follows gets a 500 general error, which still echoes the request's version.
  simulator.SetFault("error-500-general-error", 1);
  const auto fault =
      simulator.Post(Operation("tokenExchange"), LegacyRequest("TokenExchangeRequest", Envelope{}, "1.0"));
  EXPECT_EQ(fault.status, 500);
  EXPECT_EQ(RootName(fault.body), std::string(kApi) + "GeneralErrorResponse");
  EXPECT_EQ(ElementText(fault.body, "requestVersion"), "1.0");
  EXPECT_TRUE(ValidAnswer(fault.body)) << fault.body;
  // The API 3.0 paths are served as before.
  const auto v3 = simulator.Post(SimulatorProcess::OperationPath("nothing"), "<x/>");
  EXPECT_EQ(RootName(v3.body), "{http://schemas.nav.gov.hu/NTCA/1.0/common}GeneralExceptionResponse");
}

}  // namespace
}  // namespace kelvo::test::simulator
