// How each operation of the legacy communicator builds its request, checked
// on the bytes posted to a scripted transport: the three-element header and
// its time, the plain-text digests, the SHA-512 signature over the invoice
// checksums, the submission's items and flags, and the failures raised before
// anything is logged or sent.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "api/xml/MessageReader.h"
#include "api/xml/values/EnumerationHostText.h"
#include "communication/ConfigurationFile.h"
#include "communication/Digests.h"
#include "communication/SignatureBase.h"
#include "communication/legacy/InvoiceChecksum.h"
#include "crypto/Crc32.h"
#include "legacycommunicator/LegacyTestSupport.h"
#include "support/JsonValue.h"
#include "support/ScopedTimeZone.h"

namespace kelvo::test {
namespace {

namespace v1 = api::v1;
using ::testing::HasSubstr;
using ::testing::Not;
using TextList = Communication::Communicator::TextList;

// 1 July 2020, 10:20:30.4567 UTC: the example time of the request header.
api::xml::DateTime ExampleTime() {
  // 4'567'000 sub-second units give 10:20:30.4567. The header shows .456: the fourth digit is
  // dropped, not rounded up.
  return api::xml::DateTime::FromParts(2020, 7, 1, 10, 20, 30, 4'567'000, api::xml::DateTimeKind::Utc);
}

// A view over the text's own bytes with no copy, so the text must outlive the span.
std::span<const std::uint8_t> BytesOf(std::string_view text) {
  return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

TextList List(std::initializer_list<std::optional<std::string>> items) {
  return std::vector<std::optional<std::string>>(items);
}

// A legacy host whose transport records the request and answers with a
// general error answer (a result string for any operation), at the example
// time. What the communicator echoes is kept off the test output.
class LegacyRequestBuilding : public ::testing::Test {
 protected:

  // Every request is recorded and answered with the 500 general error, which still yields a result
  // string. Members are built in declaration order: echo capture first, then the folder, then the
  // transport, and the communicator last, so it reads the folder's configuration when constructed.
  LegacyRequestBuilding()
      : transport_(ScriptedTransport::Answering(500, "Internal Server Error", LegacyGeneralErrorAnswer("X"))) {
    communicator_.SetHttpTransport(transport_);
    communicator_.SetUtcClock(&ExampleTime);
  }

  std::string Posted() const { return transport_.LastRequest().body; }
  template <class T>
  std::unique_ptr<T> PostedAs() const {
    return api::xml::ReadMessage<T>(Posted());
  }

  // The default request id matches the one that ExpectedSignature is usually given.
  std::optional<std::string> Submit(const TextList& operations, const TextList& documents,
                                    const std::string& requestId = "RID2020070110203") {
    const SimulatorUser& user = DefaultSimulatorUser();
    return communicator_.ManageInvoiceOperation(requestId, user.login, user.password, user.taxNumber, user.signKey,
                                                user.exchangeKey, "TOKEN", operations, documents, std::nullopt);
  }
  std::optional<std::string> Status(bool returnOriginalRequest) {
    const SimulatorUser& user = DefaultSimulatorUser();
    return communicator_.QueryInvoiceStatusOperation(UniqueRequestId(), user.login, user.password, user.taxNumber,
                                                     user.signKey, user.exchangeKey, "SIM1ABCDEFGHIJKL",
                                                     returnOriginalRequest, std::nullopt);
  }
  // The SHA-512 signature of the example time's signature base.
  static std::string ExpectedSignature(std::string_view requestId, std::string_view items = {}) {
    return Communication::Common::Sha512HexDigest(std::string(requestId) + "20200701102030" +
                                                  DefaultSimulatorUser().signKey + std::string(items));
  }

  ConsoleCapture echo_;
  LegacyHostFolder folder_;
  ScriptedTransport transport_;
  TestLegacyCommunicator communicator_;
};

TEST_F(LegacyRequestBuilding, EnvelopeCarriesTheExampleTimePlainDigestsAndTheSoftwareBlock) {
  const SimulatorUser& user = SimulatorUsers()[1];  // a password beyond ASCII
  ASSERT_TRUE(communicator_
                  .TokenExchangeOperation("RID42", user.login, user.password, "11111111", user.signKey,
                                          user.exchangeKey, std::nullopt)
                  .has_value());
  const auto request = PostedAs<v1::TokenExchangeRequest>();
  EXPECT_EQ(request->header->requestId, "RID42");
  // The header keeps UTC and three fraction digits.
  EXPECT_EQ(request->header->timestamp(), "2020-07-01T10:20:30.456Z");
  EXPECT_EQ(request->header->requestVersion, v1::RequestVersionType::Item11);
  EXPECT_EQ(request->user->login, user.login);
  EXPECT_EQ(request->user->taxNumber, "11111111");
  EXPECT_EQ(request->user->passwordHash, Communication::Common::Sha512HexDigest(user.password));
  // With no invoice items, the signature covers only the request id, the time digits and the sign
  // key.
  EXPECT_EQ(request->user->requestSignature,
            Communication::Common::Sha512HexDigest("RID42" "20200701102030" + user.signKey));
  EXPECT_EQ(request->software->softwareId, "KELVO-TEST-0000001");
  EXPECT_TRUE(request->software->softwareOperationSpecified);
  EXPECT_EQ(request->software->softwareOperation, v1::SoftwareOperationType::LOCAL_SOFTWARE);
  // Plain texts: no attribute names an algorithm.
  EXPECT_THAT(Posted(), Not(HasSubstr("cryptoType")));
  EXPECT_THAT(Posted(), HasSubstr("<timestamp>2020-07-01T10:20:30.456Z</timestamp>"));
}

TEST_F(LegacyRequestBuilding, ARequestInTheRepeatedHourOfTheAutumnClockChangeKeepsItsTime) {
  // The clock returns UTC 00:30:45.123, which is 02:30:45 local summer time in this zone. The
  // header and the signature's time digits must both stay in UTC ("20201025003045"), unaffected by
  // the repeated local hour.
  const ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  // 02:30:45 summer time; the clocks show 02:30:45 again an hour later.
  communicator_.SetUtcClock([] {
    return api::xml::DateTime::FromParts(2020, 10, 25, 0, 30, 45, 1'230'000, api::xml::DateTimeKind::Utc);
  });
  ASSERT_TRUE(Status(false).has_value());
  const auto request = PostedAs<v1::QueryInvoiceStatusRequest>();
  EXPECT_EQ(request->header->timestamp(), "2020-10-25T00:30:45.123Z");
  EXPECT_THAT(Posted(), HasSubstr("<timestamp>2020-10-25T00:30:45.123Z</timestamp>"));
  EXPECT_EQ(request->user->requestSignature,
            Communication::Common::Sha512HexDigest(*request->header->requestId + "20201025003045" +
                                                   DefaultSimulatorUser().signKey));
}

TEST_F(LegacyRequestBuilding, SignatureMatchesTheReferenceVectorsAndIsNotTheSha3One) {
  const auto vectors = LoadSharedDigestVectors();
  // The test is skipped, not failed, when the shared vectors file is missing.
  if (!vectors) GTEST_SKIP() << "no ../shared/vectors/digests.json: the reference vectors are absent";
  const JsonValue& signature = (*vectors)["requestSignature"];
  const JsonValue& legacy = signature["legacySha512"];
  ASSERT_EQ(signature["timeText"].text, "20200701102030");
  // Configuration is read at construction, so a new communicator is built after reconfiguring,
  // since the fixture's one keeps the old version. The signature must be the SHA-512 one: 128 hex
  // characters, which is 512 bits.
  folder_.Reconfigure({{"requestVersion", "1.0"}});
  TestLegacyCommunicator communicator;
  communicator.SetHttpTransport(transport_);
  communicator.SetUtcClock(&ExampleTime);
  const SimulatorUser& user = DefaultSimulatorUser();
  ASSERT_TRUE(communicator
                  .QueryInvoiceStatusOperation(signature["requestId"].text, user.login, user.password,
                                               user.taxNumber, signature["signingKey"].text, std::nullopt,
                                               "SIM1ABCDEFGHIJKL", false, std::nullopt)
                  .has_value());
  const auto request = PostedAs<v1::QueryInvoiceStatusRequest>();
  EXPECT_EQ(request->header->requestVersion, v1::RequestVersionType::Item10);
  EXPECT_EQ(request->user->requestSignature, legacy["sha512"].text);
  EXPECT_NE(request->user->requestSignature, signature["plain"]["sha3_512"].text);
  EXPECT_EQ(request->user->requestSignature->size(), 128u);
  // The password digest vectors hold for the user block too.
  for (const JsonValue& v : (*vectors)["passwordHash"].items) {
    EXPECT_EQ(Communication::Common::Sha512HexDigest(v["password"].text), v["sha512"].text);
  }
}

TEST(LegacyInvoiceChecksum, MatchesTheReferenceVectorsAndTheExample) {
  // The checksum is the decimal CRC-32 of the document's base64 text, as the next test checks for
  // a large document.
  EXPECT_EQ(Communication::InvoiceChecksum(BytesOf("abc")), "1497598152");
  const auto vectors = LoadSharedDigestVectors();
  if (!vectors) GTEST_SKIP() << "no ../shared/vectors/digests.json: the reference vectors are absent";
  for (const JsonValue& v : (*vectors)["legacyInvoiceChecksum"].items) {
    SCOPED_TRACE(v["document"].text);
    EXPECT_EQ(Communication::InvoiceChecksum(BytesOf(v["document"].text)), v["invoiceChecksum"].text);
  }
}

TEST(LegacyInvoiceChecksum, ALargeDocumentIsChecksummedOverItsWholeBase64Text) {
  // Far beyond one piece of base64 text, and not a multiple of its size.
  std::string document(100'003, 'x');
  // The letters cycle a to z, so index 26 is 'a' again. 100,003 bytes is not a multiple of 3, so
  // the base64 text ends in padding.
  for (std::size_t i = 0; i < document.size(); ++i) document[i] = static_cast<char>('a' + i % 26);
  const std::string base64 = Base64(document);
  EXPECT_EQ(Communication::InvoiceChecksum(BytesOf(document)),
            std::to_string(crypto::Crc32::Compute(base64)));
}

TEST_F(LegacyRequestBuilding, OneDocumentAbcPutsItsChecksumRightAfterTheSigningKey) {
  // The item index starts at 1, and the invoice travels as the document's bytes, base64 "YWJj" for
  // "abc".
  ASSERT_TRUE(Submit(List({"CREATE"}), List({"abc"})).has_value());
  const auto request = PostedAs<v1::ManageInvoiceRequest>();
  EXPECT_EQ(request->user->requestSignature, ExpectedSignature("RID2020070110203", "1497598152"));
  EXPECT_EQ(request->exchangeToken, "TOKEN");
  const auto& items = *request->invoiceOperations->invoiceOperation;
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].index, 1);
  EXPECT_EQ(items[0].operation, v1::OperationType::CREATE);
  EXPECT_EQ(Base64(std::string(items[0].invoice->begin(), items[0].invoice->end())), "YWJj");
}

TEST_F(LegacyRequestBuilding, TwoDocumentsGiveTheirChecksumsInDocumentOrder) {
  const std::string first = "<Invoice>\xC3\xA9</Invoice>";
  const std::string second = "abc";
  // Checksums are joined in document order with no separator. Only two documents are given, so the
  // third operation text, "STORNO", adds nothing. Swapping the documents changes the joined text
  // and so the signature.
  const std::string checksums = Communication::InvoiceChecksum(BytesOf(first)) + "1497598152";
  ASSERT_TRUE(Submit(List({"CREATE", "MODIFY", "STORNO"}), List({first, second})).has_value());
  EXPECT_EQ(PostedAs<v1::ManageInvoiceRequest>()->user->requestSignature,
            ExpectedSignature("RID2020070110203", checksums));
  EXPECT_EQ(PostedAs<v1::ManageInvoiceRequest>()->invoiceOperations->invoiceOperation->size(), 2u);
  ASSERT_TRUE(Submit(List({"CREATE", "MODIFY"}), List({second, first})).has_value());
  EXPECT_NE(PostedAs<v1::ManageInvoiceRequest>()->user->requestSignature,
            ExpectedSignature("RID2020070110203", checksums));
}

TEST_F(LegacyRequestBuilding, AnnulIsAnOperationOfTheSubmissionSentWithTechnicalAnnulmentFalse) {
  // The second operation text is " 3 ", and the loop expects it to read as ANNUL as well.
  ASSERT_TRUE(Submit(List({"ANNUL", " 3 "}), List({"<Invoice/>", "<Invoice/>"})).has_value());
  const auto request = PostedAs<v1::ManageInvoiceRequest>();
  EXPECT_FALSE(request->invoiceOperations->technicalAnnulment);
  EXPECT_FALSE(request->invoiceOperations->compressedContent);
  for (const auto& item : *request->invoiceOperations->invoiceOperation) {
    EXPECT_EQ(item.operation, v1::OperationType::ANNUL);
  }
  EXPECT_THAT(Posted(), HasSubstr("<technicalAnnulment>false</technicalAnnulment>"));
}

// When false, the element is omitted entirely rather than sent as false.
TEST_F(LegacyRequestBuilding, ReturnOriginalRequestIsSentOnlyWhenTrue) {
  ASSERT_TRUE(Status(false).has_value());
  EXPECT_THAT(Posted(), Not(HasSubstr("returnOriginalRequest")));
  ASSERT_TRUE(Status(true).has_value());
  EXPECT_THAT(Posted(), HasSubstr("returnOriginalRequest>true<"));
}

// `settings` is applied to the folder before the communicator is built, and `why` is text the
// error message must contain.
struct BadSubmission {
  std::string name;
  TextList operations;
  TextList documents;
  SettingChanges settings;
  std::string why;
};

std::ostream& operator<<(std::ostream& out, const BadSubmission& c) { return out << c.name; }

class LegacyBadSubmission : public LegacyRequestBuilding, public ::testing::WithParamInterface<BadSubmission> {};

// A fresh communicator is built after Reconfigure so the case's settings take effect. The failure
// must be a std::runtime_error or derived from it, with no post made and no log file created.
TEST_P(LegacyBadSubmission, FailsBeforeAnythingIsLoggedOrSent) {
  const BadSubmission& c = GetParam();
  folder_.Reconfigure(c.settings);
  TestLegacyCommunicator communicator;
  communicator.SetHttpTransport(transport_);
  const SimulatorUser& user = DefaultSimulatorUser();
  try {
    communicator.ManageInvoiceOperation(UniqueRequestId(), user.login, user.password, user.taxNumber, user.signKey,
                                        std::nullopt, "TOKEN", c.operations, c.documents, std::nullopt);
    FAIL() << "no failure";
  } catch (const std::runtime_error& error) {
    EXPECT_THAT(error.what(), HasSubstr(c.why));
  }
  EXPECT_EQ(transport_.Posts(), 0);
  EXPECT_FALSE(folder_.LogExists());
}

// These cases cover a missing documents list or document, too few or absent operation texts,
// unknown or wrongly cased operation names, and missing or invalid configuration keys. Each must
// name its cause in the message.
INSTANTIATE_TEST_SUITE_P(
    Cases, LegacyBadSubmission,
    ::testing::Values(
        BadSubmission{"NoDocumentsList", List({"CREATE"}), std::nullopt, {}, "documents list"},
        BadSubmission{"AbsentDocument", List({"CREATE", "CREATE"}), List({"abc", std::nullopt}), {}, "document 2"},
        BadSubmission{"FewerOperationTexts", List({"CREATE"}), List({"abc", "abc"}), {}, "no operation text"},
        BadSubmission{"NoOperationTexts", std::nullopt, List({"abc"}), {}, "no operation text"},
        BadSubmission{"AbsentOperationText", List({std::nullopt}), List({"abc"}), {}, "operation text of document 1"},
        BadSubmission{"UnknownOperation", List({"DELETE"}), List({"abc"}), {}, "DELETE"},
        BadSubmission{"LetterCaseCounts", List({"annul"}), List({"abc"}), {}, "annul"},
        BadSubmission{"NoServiceAddress", List({"CREATE"}), List({"abc"}), {{"osaUri", std::nullopt}}, "osaUri"},
        BadSubmission{"NoOperationPath", List({"CREATE"}), List({"abc"}), {{"operationManageInvoice", std::nullopt}},
                      "operationManageInvoice"},
        BadSubmission{"NoSoftwareName", List({"CREATE"}), List({"abc"}), {{"softwareName", std::nullopt}},
                      "softwareName"},
        BadSubmission{"SoftwareOperationNamesNoMember", List({"CREATE"}), List({"abc"}),
                      {{"softwareOperation", "BOTH"}}, "softwareOperation"}),
    [](const ::testing::TestParamInfo<BadSubmission>& submission) { return submission.param.name; });

// Only as many operation texts as there are documents are read, so an unknown trailing text causes
// no failure.
TEST_F(LegacyRequestBuilding, OperationTextsBeyondTheDocumentsAreIgnored) {
  ASSERT_TRUE(Submit(List({"CREATE", "no such operation"}), List({"abc"})).has_value());
  EXPECT_EQ(PostedAs<v1::ManageInvoiceRequest>()->invoiceOperations->invoiceOperation->size(), 1u);
}

}  // namespace
}  // namespace kelvo::test
