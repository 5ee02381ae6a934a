// How the API 2.0 communicator builds its requests, checked on the bytes
// posted to a scripted transport: every request valid by the API 2.0 schema,
// the three-element header, the plain-text digests, the same request
// signature as API 3.0, returnOriginalRequest only when true, the taxpayer
// query's unused arguments, the digest query's own path, and the failures
// raised before anything is sent.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "api/v2/Messages.h"
#include "api/xml/MessageReader.h"
#include "api/xml/MessageWriter.h"
#include "api/xml/values/EnumerationHostText.h"
#include "communication/SignatureBase.h"
#include "communication/v2/Communicator.h"
#include "communication/v3/Communicator.h"
#include "support/ApiSchema.h"
#include "support/HostFolder.h"
#include "support/LogEntries.h"
#include "support/ScriptedTransport.h"
#include "support/ServiceAnswers.h"
#include "support/SimulatorProcess.h"
#include "support/XmlTextSearch.h"

namespace kelvo::test {
namespace {

namespace v2 = api::v2;
namespace xml = api::xml;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using Communicator = WithTestSeams<Communication::v2::Communicator>;
using TextList = Communicator::TextList;

// Builds the communicator's TextList from literal items; any item may be std::nullopt.
TextList List(std::initializer_list<std::optional<std::string>> items) {
  return std::vector<std::optional<std::string>>(items);
}

// A working folder with the API 2.0 paths and an API 2.0 communicator whose
// transport records the request and answers with a general error answer (a
// result string for any operation).
class V2RequestBuilding : public ::testing::Test {
 protected:
  // Members initialise in declaration order: user_, then folder_, then transport_, then
  // communicator_. The 500 general error answer makes every operation return a value, so each test
  // can inspect the posted bytes.
  V2RequestBuilding()
      : folder_(kNoServiceUri, Api2OperationPaths()),
        transport_(ScriptedTransport::Answering(500, "Internal Server Error", GeneralErrorAnswer("X", kApi2Answers))) {
    // Every request the communicator makes goes to transport_, which keeps the last one for
    // Posted.
    communicator_.SetHttpTransport(transport_);
  }

  // Only the most recent post is returned; an earlier call in the same test is overwritten.
  std::string Posted() const { return transport_.LastRequest().body; }
  template <class T>
  std::unique_ptr<T> PostedAs() const {
    // Reads the posted body back into an API 2.0 class, so that assertions can work on fields
    // instead of text.
    return xml::ReadMessage<T>(Posted());
  }
  // The signature base as logged: the first entry.
  std::string SignatureBaseEntry() const {
    const auto entries = ParseLog(folder_.Log());
    // An empty string when nothing has been logged yet.
    return entries.empty() ? std::string() : entries.front().text;
  }

  // The exchange key, transaction id and returnOriginalRequest are passed through so a test can
  // vary them. The queried tax number is fixed at "24587193", which differs from the user's own
  // tax number.
  std::optional<std::string> Taxpayer(const std::string& requestId, const std::optional<std::string>& exchangeKey,
                                      const std::optional<std::string>& transactionId, bool returnOriginalRequest) {
    return communicator_.QueryTaxpayerOperation(requestId, user_.login, user_.password, user_.taxNumber,
                                                user_.signKey, exchangeKey, transactionId, returnOriginalRequest,
                                                std::nullopt, "24587193");
  }
  // The transaction id is fixed at "TX1"; only returnOriginalRequest varies.
  std::optional<std::string> Status(bool returnOriginalRequest) {
    return communicator_.QueryInvoiceStatusOperation(UniqueRequestId(), user_.login, user_.password,
                                                     user_.taxNumber, user_.signKey, user_.exchangeKey, "TX1",
                                                     returnOriginalRequest, std::nullopt);
  }
  // Submits with the exchange token "TOKEN". Operations and documents are paired by position, so
  // lists of unequal length raise MissingArgumentError.
  std::optional<std::string> Submit(const TextList& operations, const TextList& documents) {
    return communicator_.ManageInvoiceOperation(UniqueRequestId(), user_.login, user_.password, user_.taxNumber,
                                                user_.signKey, user_.exchangeKey, "TOKEN", operations, documents,
                                                std::nullopt);
  }
  std::optional<std::string> Annul(const TextList& operations, const TextList& documents) {
    return communicator_.ManageAnnulmentOperation(UniqueRequestId(), user_.login, user_.password,
                                                  user_.taxNumber, user_.signKey, user_.exchangeKey, "TOKEN",
                                                  operations, documents, std::nullopt);
  }
  // The direction is free text parsed by the communicator: "INBOUND" is accepted, while lowercase
  // "inbound" throws EnumerationTextError.
  std::optional<std::string> InvoiceData(const std::optional<std::string>& direction) {
    return communicator_.QueryInvoiceDataOperation(UniqueRequestId(), user_.login, user_.password,
                                                   user_.taxNumber, user_.signKey, std::nullopt, "INV-1", direction,
                                                   "87654321", 3);
  }
  // Leaving out both the direction and the params throws MissingArgumentError; a direction without
  // params is accepted.
  std::optional<std::string> Digest(const std::optional<std::string>& direction,
                                    const std::optional<v2::InvoiceQueryParamsType>& params) {
    return communicator_.QueryInvoiceDigestOperation(UniqueRequestId(), user_.login, user_.password,
                                                     user_.taxNumber, user_.signKey, std::nullopt, direction, 1,
                                                     params);
  }

  const SimulatorUser& user_ = DefaultSimulatorUser();
  HostFolder folder_;
  ScriptedTransport transport_;
  Communicator communicator_;
};

// A March 2024 issue-date interval with Unspecified kind, set as the choice of the mandatory query
// parameters.
v2::InvoiceQueryParamsType IssueDateParams() {
  v2::InvoiceQueryParamsType params;
  v2::DateIntervalParamType interval;
  interval.dateFrom = xml::DateTime::FromParts(2024, 3, 1, 0, 0, 0, 0, xml::DateTimeKind::Unspecified);
  interval.dateTo = xml::DateTime::FromParts(2024, 3, 31, 0, 0, 0, 0, xml::DateTimeKind::Unspecified);
  // emplace() creates mandatoryQueryParams in place, and the interval becomes its choice Item.
  params.mandatoryQueryParams.emplace().Item = interval;
  return params;
}

TEST_F(V2RequestBuilding, EveryRequestIsValidByTheApi2Schema) {
  // One entry per operation; each lambda captures the fixture by reference and posts through the
  // shared transport.
  const std::vector<std::pair<std::string, std::function<std::optional<std::string>()>>> operations{
      {"token exchange",
       [&] {
         return communicator_.TokenExchangeOperation(UniqueRequestId(), user_.login, user_.password,
                                                     user_.taxNumber, user_.signKey, user_.exchangeKey,
                                                     std::nullopt);
       }},
      {"invoice submission", [&] { return Submit(List({"CREATE", "STORNO"}), List({"<a/>", "<b/>"})); }},
      {"annulment", [&] { return Annul(List({"ANNUL"}), List({"<a/>"})); }},
      {"status query", [&] { return Status(false); }},
      {"status query with original", [&] { return Status(true); }},
      {"taxpayer query", [&] { return Taxpayer(UniqueRequestId(), std::nullopt, std::nullopt, false); }},
      {"invoice data query", [&] { return InvoiceData("INBOUND"); }},
      {"digest query", [&] { return Digest("OUTBOUND", IssueDateParams()); }},
  };
  for (const auto& [name, run] : operations) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(run().has_value()) << folder_.Log();
    // The schema check runs only when the shared schema directory is present; the namespace checks
    // below always run.
    if (const ApiSchema* schema = SharedApiSchema("api-2.0")) {
      EXPECT_EQ(schema->Validate(Posted()), "") << Posted();
    }
    // The default namespace is the API 2.0 one, and nothing from the NTCA common namespace used by
    // API 3.0 answers may appear.
    EXPECT_THAT(Posted(), HasSubstr("xmlns=\"http://schemas.nav.gov.hu/OSA/2.0/api\""));
    EXPECT_THAT(Posted(), Not(HasSubstr("NTCA")));
  }
}

TEST_F(V2RequestBuilding, HeaderHasThreeElementsAndTheTimestampItsMilliseconds) {
  ASSERT_TRUE(Taxpayer("RID42", std::nullopt, std::nullopt, false).has_value());
  const auto request = PostedAs<v2::QueryTaxpayerRequest>();
  EXPECT_EQ(request->header->requestId, "RID42");
  EXPECT_EQ(request->header->requestVersion, v2::RequestVersionType::Item20);
  // With headerVersionSpecified false the header has only requestId, timestamp and requestVersion.
  EXPECT_FALSE(request->header->headerVersionSpecified);
  EXPECT_EQ(ElementText(Posted(), "requestVersion"), "2.0");
  EXPECT_EQ(ElementCount(Posted(), "headerVersion"), 0u);
  // requestId comes first, then timestamp, each indented four spaces after a CRLF.
  EXPECT_THAT(Posted(), HasSubstr("<header>\r\n    <requestId>RID42</requestId>\r\n    <timestamp>"));
  const auto timestamp = ElementText(Posted(), "timestamp");
  ASSERT_TRUE(timestamp);
  // The timestamp is UTC with exactly three fractional digits, e.g. 2024-05-06T07:08:09.000Z.
  EXPECT_TRUE(std::regex_match(*timestamp, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)"))) << *timestamp;
}

TEST_F(V2RequestBuilding, DigestsArePlainUpperCaseHexTextsAndTheSignatureIsApi3s) {
  const SimulatorUser& user = SimulatorUsers()[1];  // a password beyond ASCII
  ASSERT_TRUE(communicator_
                  .TokenExchangeOperation("RID7", user.login, user.password, user.taxNumber, user.signKey,
                                          user.exchangeKey, std::nullopt)
                  .has_value());
  const auto request = PostedAs<v2::TokenExchangeRequest>();
  const std::regex hex128("[0-9A-F]{128}");
  // passwordHash is the communicator's SHA-512 of the password, as 128 uppercase hex characters.
  EXPECT_EQ(request->user->passwordHash, communicator_.GenerateSHA512Hash(user.password));
  EXPECT_TRUE(std::regex_match(*request->user->passwordHash, hex128));
  EXPECT_TRUE(std::regex_match(*request->user->requestSignature, hex128));
  EXPECT_THAT(Posted(), HasSubstr("<passwordHash>" + *request->user->passwordHash + "</passwordHash>"));
  EXPECT_THAT(Posted(), HasSubstr("<requestSignature>" + *request->user->requestSignature + "</requestSignature>"));
  // The plain password never appears in the posted body.
  EXPECT_THAT(Posted(), Not(HasSubstr(user.password)));

  // The same SHA3-512 over the same base as the API 3.0 communicator.
  const std::string time = Communication::Common::SignatureTimeText(request->header->timestamp);
  // The base is the requestId, then the timestamp's signature text, then the sign key: "RID7" +
  // time + signKey.
  EXPECT_EQ(request->user->requestSignature, communicator_.GenerateSHA3_512Hash("RID7" + time + user.signKey));
  // A default-constructed API 3.0 communicator gives the same signature for the same id, timestamp
  // and key.
  const Communication::v3::Communicator api3;
  EXPECT_EQ(request->user->requestSignature,
            api3.GenerateRequestSignature("RID7", request->header->timestamp, user.signKey));
  // The signing key is masked in the logged signature base.
  EXPECT_EQ(SignatureBaseEntry(), "RID7" + time + "********");
}

TEST_F(V2RequestBuilding, TaxpayerQueryIgnoresExchangeKeyTransactionIdAndReturnOriginalRequest) {
  // The request with the header's time and the signature taken out, which
  // differ from call to call.
  const auto normalised = [&] {
    auto request = PostedAs<v2::QueryTaxpayerRequest>();
    request->header->timestamp = xml::DateTime();
    request->user->requestSignature.reset();
    return xml::WriteMessage(*request);
  };
  // The first call passes none of the three arguments and the second passes all three, yet the
  // normalised texts must be equal.
  ASSERT_TRUE(Taxpayer("RID1", std::nullopt, std::nullopt, false).has_value());
  const std::string plain = normalised();
  ASSERT_TRUE(Taxpayer("RID1", "0123456789ABCDEF", "TX42", true).has_value());
  EXPECT_EQ(normalised(), plain);
  // The queried number comes from the last argument, while the user element keeps the user's own
  // tax number.
  EXPECT_EQ(PostedAs<v2::QueryTaxpayerRequest>()->taxNumber, "24587193");
  EXPECT_EQ(PostedAs<v2::QueryTaxpayerRequest>()->user->taxNumber, user_.taxNumber);
}

TEST_F(V2RequestBuilding, StatusQueryCarriesReturnOriginalRequestOnlyWhenTrue) {
  // With false the element is left out as the declared default; with true it follows transactionId
  // directly.
  for (const bool original : {false, true}) {
    ASSERT_TRUE(Status(original).has_value());
    EXPECT_EQ(ElementCount(Posted(), "returnOriginalRequest"), original ? 1u : 0u);
    if (original) {
      EXPECT_THAT(Posted(), HasSubstr("<transactionId>TX1</transactionId>\r\n  <returnOriginalRequest>true<"));
    }
  }
}

TEST_F(V2RequestBuilding, SubmissionItemsHaveThreeElementsAndTheirOperationHashes) {
  // " 1 ", padded with spaces, is read as MODIFY. "abc" and a UTF-8 text are the documents, sent
  // in Base64 ("abc" becomes YWJj).
  ASSERT_TRUE(Submit(List({"CREATE", " 1 "}), List({"abc", "<x>\xC3\xA9</x>"})).has_value());
  const auto request = PostedAs<v2::ManageInvoiceRequest>();
  const auto& items = *request->invoiceOperations->invoiceOperation;
  ASSERT_EQ(items.size(), 2u);
  // Indexes count from 1 in list order.
  EXPECT_EQ(items[1].index, 2);
  EXPECT_EQ(items[1].invoiceOperation, v2::ManageInvoiceOperationType::MODIFY);
  // Each item holds exactly index, operation and Base64 data, with no further element.
  EXPECT_THAT(Posted(), HasSubstr("<invoiceOperation>\r\n      <index>1</index>\r\n      <invoiceOperation>CREATE"
                                  "</invoiceOperation>\r\n      <invoiceData>YWJj</invoiceData>\r\n    "
                                  "</invoiceOperation>"));
  // After the masked key, the signature base holds, for each item in order, SHA3-512 of the
  // operation text followed by the Base64 data; the first item hashes "CREATEYWJj".
  EXPECT_THAT(SignatureBaseEntry(),
              ::testing::EndsWith("********" + communicator_.GenerateSHA3_512Hash("CREATEYWJj") +
                                  communicator_.GenerateSHA3_512Hash("MODIFY" + Base64("<x>\xC3\xA9</x>"))));
}

TEST_F(V2RequestBuilding, TheDigestQueryGoesToItsOwnPath) {
  // Without params the digest query goes to the queryInvoiceDigest path and carries no
  // invoiceQueryParams.
  ASSERT_TRUE(Digest("OUTBOUND", std::nullopt).has_value());
  EXPECT_EQ(transport_.LastRequest().url,
            std::string(kNoServiceUri) + SimulatorProcess::OperationPath("queryInvoiceDigest", "v2"));
  EXPECT_EQ(ElementCount(Posted(), "invoiceQueryParams"), 0u);
  // The invoice data query has its own path, and although a supplier tax number argument is
  // passed, no supplierTaxNumber element is written.
  ASSERT_TRUE(InvoiceData("OUTBOUND").has_value());
  EXPECT_EQ(transport_.LastRequest().url,
            std::string(kNoServiceUri) + SimulatorProcess::OperationPath("queryInvoiceData", "v2"));
  EXPECT_EQ(ElementCount(Posted(), "supplierTaxNumber"), 0u);
}

TEST_F(V2RequestBuilding, BadArgumentsFailBeforeAnythingIsSent) {
  // Lowercase "create" is not an operation text, one operation with two documents is a missing
  // argument, and annulment does not accept "STORNO".
  EXPECT_THROW(Submit(List({"create"}), List({"a"})), api::xml::EnumerationTextError);
  EXPECT_THROW(Submit(List({"CREATE"}), List({"a", "b"})), Communication::Common::MissingArgumentError);
  EXPECT_THROW(Annul(List({"STORNO"}), List({"a"})), api::xml::EnumerationTextError);
  // These three failures leave no log file at all.
  EXPECT_FALSE(folder_.LogExists()) << "nothing logged before the signature base";
  // The invoice data and digest failures come after the signature base has been logged: one
  // signature entry per call.
  EXPECT_THROW(InvoiceData("inbound"), api::xml::EnumerationTextError);
  EXPECT_THROW(Digest(std::nullopt, std::nullopt), Communication::Common::MissingArgumentError);
  EXPECT_THAT(Kinds(ParseLog(folder_.Log())), ElementsAre("signature", "signature"));
  // No call in this test posted anything.
  EXPECT_EQ(transport_.Posts(), 0);
}

TEST(V2Settings, AMissingSettingFailsBeforeAnythingIsLoggedOrSent) {
  // The API 2.0 paths with the digest path setting removed.
  SettingChanges changes = Api2OperationPaths();
  changes["operationQueryInvoiceDigest"] = std::nullopt;
  HostFolder folder(kNoServiceUri, changes);
  ScriptedTransport transport = ScriptedTransport::Answering(500, "Internal Server Error", "");
  Communicator communicator;
  communicator.SetHttpTransport(transport);
  const SimulatorUser& u = DefaultSimulatorUser();
  // The error must name the missing setting; returning without an error fails the test, and any
  // other exception type escapes and fails it too.
  try {
    communicator.QueryInvoiceDigestOperation("R1", u.login, u.password, u.taxNumber, u.signKey, std::nullopt,
                                             "OUTBOUND", 1, std::nullopt);
    ADD_FAILURE() << "no error for the missing path";
  } catch (const Communication::Common::ConfigurationError& error) {
    EXPECT_THAT(error.what(), HasSubstr("operationQueryInvoiceDigest"));
  }
  // Neither a log file nor a post results.
  EXPECT_FALSE(folder.LogExists());
  EXPECT_EQ(transport.Posts(), 0);
}

}  // namespace
}  // namespace kelvo::test
