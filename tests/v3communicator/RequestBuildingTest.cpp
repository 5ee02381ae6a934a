// How each operation builds its request, checked on the bytes posted to a
// scripted transport: envelope blocks, operation and direction texts, list
// lengths, operation hashes, optional elements, and the failures raised
// before anything is logged or sent.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <openssl/evp.h>

#include "api/xml/MessageReader.h"
#include "api/xml/values/EnumerationHostText.h"
#include "communication/ConfigurationFile.h"
#include "communication/OperationFailure.h"
#include "communication/SignatureBase.h"
#include "support/Api2Documents.h"
#include "support/SimulatorProcess.h"
#include "support/ZlibGzipFiles.h"
#include "v3communicator/V3TestSupport.h"

namespace kelvo::test {
namespace {

namespace v3 = api::v3;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using TextList = Communication::v3::Communicator::TextList;

// Turns braced items into a present TextList. Tests pass a bare std::nullopt where they need an
// absent list.
TextList List(std::initializer_list<std::optional<std::string>> items) {
  return std::vector<std::optional<std::string>>(items);
}

// A working folder and a communicator whose transport records the request
// and answers with a general error answer (a result string for any operation).
class RequestBuilding : public ::testing::Test {
 protected:
  // Settings changes override the folder's defaults for subclasses. A 500 general error answer is
  // returned as a result whatever the operation, so each call yields a value and its posted
  // request can be inspected.
  explicit RequestBuilding(const SettingChanges& changes = {})
      : folder_("http://127.0.0.1:9", changes),
        transport_(ScriptedTransport::Answering(500, "Internal Server Error", GeneralErrorAnswer("X"))) {
    communicator_.SetHttpTransport(transport_);
  }

  std::string Posted() const { return transport_.LastRequest().body; }
  template <class T>
  std::unique_ptr<T> PostedAs() const {
    // Parses the posted body back into the message class, so tests check structure rather than
    // text layout.
    return api::xml::ReadMessage<T>(Posted());
  }
  // The signature base as logged: the first entry.
  std::string SignatureBaseEntry() const {
    const auto entries = ParseLog(folder_.Log());
    // Empty when nothing was logged, for example after a call that failed before the signature
    // base.
    return entries.empty() ? std::string() : entries.front().text;
  }

  // Submits under the fixed exchange token "TOKEN" with the final argument left out.
  std::optional<std::string> Submit(const TextList& operations, const TextList& documents) {
    const SimulatorUser& user = DefaultSimulatorUser();
    return communicator_.ManageInvoiceOperation(UniqueRequestId(), user.login, user.password, user.taxNumber,
                                                user.signKey, user.exchangeKey, "TOKEN", operations, documents,
                                                std::nullopt);
  }
  std::optional<std::string> Annul(const TextList& operations, const TextList& documents) {
    const SimulatorUser& user = DefaultSimulatorUser();
    return communicator_.ManageAnnulmentOperation(UniqueRequestId(), user.login, user.password, user.taxNumber,
                                                  user.signKey, user.exchangeKey, "TOKEN", operations, documents,
                                                  std::nullopt);
  }
  // Queries invoice data for the fixed invoice number "INV-1"; this operation takes no exchange
  // key.
  std::optional<std::string> InvoiceData(const std::optional<std::string>& direction,
                                         const std::optional<std::string>& supplier, std::int32_t batchIndex) {
    const SimulatorUser& user = DefaultSimulatorUser();
    return communicator_.QueryInvoiceDataOperation(UniqueRequestId(), user.login, user.password, user.taxNumber,
                                                   user.signKey, std::nullopt, "INV-1", direction, supplier,
                                                   batchIndex);
  }

  HostFolder folder_;
  ScriptedTransport transport_;
  TestCommunicator communicator_;
};

// The reference operation hash: SHA3-512 of the operation name followed by the base64 of the
// document, using the communicator's own hash function.
std::string OperationHash(const TestCommunicator& communicator, std::string_view name, std::string_view document) {
  return communicator.GenerateSHA3_512Hash(std::string(name) + Base64(document));
}

TEST_F(RequestBuilding, EnvelopeCarriesHeaderUserAndSoftwareBlocks) {
  const SimulatorUser& user = SimulatorUsers()[1];  // a password beyond ASCII
  ASSERT_TRUE(communicator_
                  .QueryTaxpayerOperation("RID42", user.login, user.password, "11111111", user.signKey, "ignored",
                                          "ignored", std::nullopt, "22222222")
                  .has_value());
  const auto request = PostedAs<v3::QueryTaxpayerRequest>();
  ASSERT_TRUE(request->header && request->user && request->software);
  EXPECT_EQ(request->header->requestId, "RID42");
  EXPECT_EQ(request->header->requestVersion, "3.0");
  EXPECT_EQ(request->header->headerVersion, "1.0");
  EXPECT_EQ(request->header->timestamp.Kind(), api::xml::DateTimeKind::Utc);
  EXPECT_EQ(request->user->login, user.login);
  EXPECT_EQ(request->user->taxNumber, "11111111");
  EXPECT_EQ(request->taxNumber, "22222222");
  EXPECT_EQ(request->user->passwordHash->cryptoType, "SHA-512");
  EXPECT_EQ(request->user->passwordHash->Value, communicator_.GenerateSHA512Hash(user.password));
  EXPECT_EQ(request->user->requestSignature->cryptoType, "SHA3-512");
  // The request signature covers the request id, the timestamp text and the signing key, with no
  // operation hashes for a query.
  EXPECT_EQ(request->user->requestSignature->Value,
            communicator_.GenerateSHA3_512Hash("RID42" +
                                               Communication::Common::SignatureTimeText(request->header->timestamp) +
                                               user.signKey));
  EXPECT_EQ(request->software->softwareId, "KELVO-TEST-0000001");
  EXPECT_EQ(request->software->softwareOperation, v3::SoftwareOperationType::LOCAL_SOFTWARE);
  EXPECT_EQ(request->software->softwareDevCountryCode, "HU");
  // The plain password must not appear anywhere in the posted body, only its hash.
  EXPECT_THAT(Posted(), Not(HasSubstr(user.password)));
  // The signing key is masked in the logged signature base.
  EXPECT_EQ(SignatureBaseEntry(),
            "RID42" + Communication::Common::SignatureTimeText(request->header->timestamp) + "********");
}

TEST_F(RequestBuilding, AnAbsentSoftwareIdTakesTheConfiguredOneAnEmptyOneStaysEmpty) {
  const SimulatorUser& user = DefaultSimulatorUser();
  // An absent software id falls back to the configured one, while an empty string is sent as
  // given.
  for (const std::optional<std::string>& softwareId : {std::optional<std::string>(), std::optional<std::string>("")}) {
    ASSERT_TRUE(communicator_
                    .TokenExchangeOperation(UniqueRequestId(), user.login, user.password, user.taxNumber,
                                            user.signKey, user.exchangeKey, softwareId)
                    .has_value());
    EXPECT_EQ(PostedAs<v3::TokenExchangeRequest>()->software->softwareId,
              softwareId ? "" : "KELVO-TEST-0000001");
  }
}

TEST_F(RequestBuilding, InvoiceItemsFollowTheDocumentsWithTheirOperationsAndHashes) {
  const std::string first = "<InvoiceData>\xC3\xA9</InvoiceData>";
  // Three operations for two documents: the extra operation is dropped and the documents decide
  // the item count. Fewer operations than documents throws instead (see the bad-arguments test).
  ASSERT_TRUE(Submit(List({"CREATE", "MODIFY", "ignored third"}), List({first, "abc"})).has_value());

  const auto request = PostedAs<v3::ManageInvoiceRequest>();
  EXPECT_EQ(request->exchangeToken, "TOKEN");
  ASSERT_TRUE(request->invoiceOperations.has_value());
  EXPECT_FALSE(request->invoiceOperations->compressedContent);
  // A false compressedContent is still written as an element, not left out.
  EXPECT_THAT(Posted(), HasSubstr("<compressedContent>false</compressedContent>"));
  const auto& items = *request->invoiceOperations->invoiceOperation;
  ASSERT_EQ(items.size(), 2u);
  // Item indexes count from 1 in document order.
  EXPECT_EQ(items[0].index, 1);
  EXPECT_EQ(items[0].invoiceOperation, v3::ManageInvoiceOperationType::CREATE);
  EXPECT_EQ(std::string(items[0].invoiceData->begin(), items[0].invoiceData->end()), first);
  EXPECT_EQ(items[1].index, 2);
  EXPECT_EQ(items[1].invoiceOperation, v3::ManageInvoiceOperationType::MODIFY);
  EXPECT_FALSE(items[0].electronicInvoiceHash.has_value());
  // The reference digests: "CREATE" + base64 of the UTF-8 bytes, "MODIFYYWJj".
  EXPECT_EQ(OperationHash(communicator_, "CREATE", first),
            "DCAD3DE69741ECBBF47DAFAA74BFE27E523D4DD335F105A0993540110CC2EFB2AF85607AAE7135B5061B1497F05B8F952"
            "4DD6D5B68547082920EF533A1C3E90E");
  // After the masked key, the signature base holds one operation hash per item, in document order.
  EXPECT_THAT(SignatureBaseEntry(), EndsWith("********" + OperationHash(communicator_, "CREATE", first) +
                                             OperationHash(communicator_, "MODIFY", "abc")));
}

// The upper-case hex SHA3-512 of text by OpenSSL: the reference the
// library's own sponge is checked against.
std::string OpenSslSha3_512Hex(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // EVP_Digest returns 1 on success. EXPECT_EQ works outside a test body and records the failure
  // on the running test.
  EXPECT_EQ(EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha3_512(), nullptr), 1);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // High nibble first, then low, in upper-case digits: 64 digest bytes give 128 characters.
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 15];
  }
  return hex;
}

// Only a document that says it is itself the electronic invoice carries
// electronicInvoiceHash: the SHA3-512 of its invoiceData text as sent.
TEST_F(RequestBuilding, ElectronicInvoiceHashIsSentForDocumentsThatAreTheElectronicInvoice) {
  // Builds a document with an XML declaration, in the 3.0 data namespace unless another is given,
  // with the indicator placed between the issue date and invoiceMain.
  const auto invoice = [](std::string_view indicator, std::string_view ns = "http://schemas.nav.gov.hu/OSA/3.0/data") {
    return "<?xml version=\"1.0\"?><InvoiceData xmlns=\"" + std::string(ns) +
           "\"><invoiceNumber>E-1</invoiceNumber><invoiceIssueDate>2024-03-15</invoiceIssueDate>" +
           std::string(indicator) + "<invoiceMain>\xC3\xA9</invoiceMain></InvoiceData>";
  };
  struct Row {
    std::string document;
    bool hashed;
  };
  // "true" and the trimmed " 1 " mark the document as the electronic invoice. False, absent,
  // inside a comment, under another namespace version, without an InvoiceData root, and non-XML
  // documents all send no hash.
  const Row rows[] = {
      {invoice("<completenessIndicator>true</completenessIndicator>"), true},
      {invoice("<completenessIndicator> 1 </completenessIndicator>"), true},
      {invoice("<completenessIndicator>false</completenessIndicator>"), false},
      {invoice(""), false},
      {invoice("<!-- completenessIndicator true -->"), false},
      {invoice("<completenessIndicator>true</completenessIndicator>", "http://schemas.nav.gov.hu/OSA/2.0/data"), false},
      {"<completenessIndicator>true</completenessIndicator>", false},
      {"not XML completenessIndicator", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.document);
    ASSERT_TRUE(Submit(List({"CREATE"}), List({row.document})).has_value());
    const auto request = PostedAs<v3::ManageInvoiceRequest>();
    const auto& item = request->invoiceOperations->invoiceOperation->front();
    ASSERT_EQ(item.electronicInvoiceHash.has_value(), row.hashed);
    if (row.hashed) {
      EXPECT_EQ(item.electronicInvoiceHash->cryptoType, "SHA3-512");
      // The hash covers the base64 of the whole document text, XML declaration included.
      EXPECT_EQ(item.electronicInvoiceHash->Value, OpenSslSha3_512Hex(Base64(row.document)));
    }
  }
}

// The same fixture with compressContent on.
class CompressedRequestBuilding : public RequestBuilding {
 protected:
  CompressedRequestBuilding() : RequestBuilding({{"compressContent", "true"}}) {}
};

// With compressContent each document goes as its gzip stream, and both the
// operation hash and electronicInvoiceHash cover the base64 text as sent.
TEST_F(CompressedRequestBuilding, DocumentsGoCompressedAndTheirHashesCoverWhatIsSent) {
  const std::string electronic =
      "<InvoiceData xmlns=\"http://schemas.nav.gov.hu/OSA/3.0/data\"><invoiceNumber>E</invoiceNumber>"
      "<completenessIndicator>true</completenessIndicator><invoiceMain>\xC3\xA9</invoiceMain></InvoiceData>";
  ASSERT_TRUE(Submit(List({"CREATE", "MODIFY"}), List({electronic, "abc"})).has_value());
  const auto request = PostedAs<v3::ManageInvoiceRequest>();
  EXPECT_TRUE(request->invoiceOperations->compressedContent);
  const auto& items = *request->invoiceOperations->invoiceOperation;
  ASSERT_EQ(items.size(), 2u);
  const std::string sent(items[0].invoiceData->begin(), items[0].invoiceData->end());
  // Gunzipping each item's bytes gives back the original document.
  EXPECT_EQ(ZlibGunzip(sent), electronic);
  EXPECT_EQ(ZlibGunzip(std::string(items[1].invoiceData->begin(), items[1].invoiceData->end())), "abc");
  // The hashes are taken over the base64 of the compressed bytes, not of the original document.
  EXPECT_EQ(items[0].electronicInvoiceHash->Value, OpenSslSha3_512Hex(Base64(sent)));
  EXPECT_THAT(SignatureBaseEntry(), HasSubstr(OpenSslSha3_512Hex("CREATE" + Base64(sent))));

  // Annulments have no compressed form.
  ASSERT_TRUE(Annul(List({"ANNUL"}), List({"<a/>"})).has_value());
  const auto annulment = PostedAs<v3::ManageAnnulmentRequest>();
  const auto& annulled = annulment->annulmentOperations->front().invoiceAnnulment;
  EXPECT_EQ(std::string(annulled->begin(), annulled->end()), "<a/>");
}

// The same fixture with checkBeforeSending on.
class CheckedRequestBuilding : public RequestBuilding {
 protected:
  CheckedRequestBuilding() : RequestBuilding({{"checkBeforeSending", "true"}}) {}
};

// checkBeforeSending refuses what the service would refuse, naming the rule,
// and sends nothing; without it the same requests go to the service.
TEST_F(CheckedRequestBuilding, RequestsThatBreakTheServicesRulesAreRefusedBeforeSending) {
  const SimulatorUser& u = DefaultSimulatorUser();
  // Returns a deferred call, so each row runs only inside the loop. It captures by value because
  // the outer lambda's parameters end when it returns.
  const auto taxpayer = [&](std::string requestId, std::string login, std::string taxNumber,
                            std::optional<std::string> softwareId, std::string queried) {
    return [=, this] {
      return communicator_.QueryTaxpayerOperation(requestId, login, u.password, taxNumber, u.signKey, "", std::nullopt,
                                                  softwareId, queried);
    };
  };
  // 101 entries, one over the 100 that the row's rule allows.
  const std::vector<std::optional<std::string>> many(101, "<InvoiceData/>");
  // A valid invoice made large by a comment: 10.7 MB as base64.
  std::string huge = InvoiceDocument("BIG-1", u.taxNumber, "24587193");
  // The comment goes in before invoiceNumber. 8388608 bytes grow under base64 to about 11184811
  // characters, above the 10485760-byte limit the row names.
  huge.insert(huge.find("<invoiceNumber>"), "<!--" + std::string(8 * 1024 * 1024, 'x') + "-->");
  struct Row {
    const char* what;
    std::function<std::optional<std::string>()> call;
    const char* rule;
  };
  // Each row breaks exactly one rule: request id pattern or length, login length, the tax number
  // form allowed in the user block, software id case, queried tax number length, document count,
  // request size, document kind or version, and page number.
  const Row rows[] = {
      {"a request identifier with a dash", taxpayer("REQ-1", u.login, u.taxNumber, std::nullopt, "24587193"),
       "[+a-zA-Z0-9_]{1,30}"},
      {"a request identifier of 31 characters",
       taxpayer(std::string(31, 'R'), u.login, u.taxNumber, std::nullopt, "24587193"), "[+a-zA-Z0-9_]{1,30}"},
      {"a login of five characters", taxpayer("REQ1", "abcde", u.taxNumber, std::nullopt, "24587193"),
       "[a-zA-Z0-9]{6,15}"},
      {"a full tax number in the user block", taxpayer("REQ1", u.login, "12345676-2-41", std::nullopt, "24587193"),
       "the user block"},
      {"a software identifier in lower case", taxpayer("REQ1", u.login, u.taxNumber, "kelvo-test-0000001", "24587193"),
       "[0-9A-Z-]{18}"},
      {"a queried tax number of seven digits", taxpayer("REQ1", u.login, u.taxNumber, std::nullopt, "2458719"),
       "queried tax number"},
      {"101 documents", [&] { return Submit(TextList(many), TextList(std::vector<std::optional<std::string>>(101, "CREATE"))); },
       "at most 100 documents"},
      {"a request over 10 MB", [&] { return Submit(List({"CREATE"}), List({huge})); }, "10485760 bytes"},
      {"a document that is no invoice",
       [&] { return Submit(List({"CREATE", "CREATE"}), List({InvoiceDocument("OK-1", u.taxNumber, "24587193"), "<a/>"})); },
       "document 2 does not read as an invoice"},
      {"an API 2.0 invoice",
       [&] { return Submit(List({"CREATE"}), List({Api2InvoiceDocument("V2-1", u.taxNumber, "24587193")})); },
       "does not read as an invoice"},
      {"an invoice as an annulment",
       [&] { return Annul(List({"ANNUL"}), List({InvoiceDocument("OK-1", u.taxNumber, "24587193")})); },
       "does not read as an annulment"},
      {"page 0", [&] {
         return communicator_.QueryInvoiceDigestOperation("REQ1", u.login, u.password, u.taxNumber, u.signKey,
                                                          std::nullopt, "OUTBOUND", 0, std::nullopt);
       },
       "pages count from 1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::string why;
    // A refusal may come as a thrown exception or as an empty result with the thread's last
    // failure. Either way it must name the rule and the "Checked before sending" marker, with
    // nothing posted.
    try {
      EXPECT_FALSE(row.call().has_value());
      why = Communication::Common::LastFailure().value_or("");
    } catch (const std::exception& error) {
      why = error.what();
    }
    EXPECT_THAT(why, HasSubstr(row.rule));
    EXPECT_THAT(why, HasSubstr("Checked before sending"));
    EXPECT_EQ(transport_.Posts(), 0);
  }

  // What keeps the rules goes.
  EXPECT_TRUE(Submit(List({"CREATE"}), List({InvoiceDocument("OK-1", u.taxNumber, "24587193")})).has_value());
  EXPECT_TRUE(Annul(List({"ANNUL"}), List({AnnulmentDocument("OK-1")})).has_value());
  // Both valid requests reach the transport: two posts in all, since every refused row left the
  // count at zero.
  EXPECT_EQ(transport_.Posts(), 2);

  // Removes the check setting. The new communicator is created after the change, and the transport
  // keeps counting.
  folder_.Reconfigure({{"checkBeforeSending", std::nullopt}});
  TestCommunicator unchecked;
  unchecked.SetHttpTransport(transport_);
  // A call that breaks several rules at once is posted without complaint once checking is off.
  EXPECT_TRUE(unchecked.QueryTaxpayerOperation("REQ-1", "abcde", u.password, "1", u.signKey, "", std::nullopt,
                                               "x", "1")
                  .has_value());
  EXPECT_EQ(transport_.Posts(), 3);
}

TEST_F(RequestBuilding, OperationHashesOfLargeDocumentsEqualTheDigestOfTheWholeText) {
  std::string large;
  // Builds about 50 KB of numbered lines, each holding a multi-byte UTF-8 character.
  for (int i = 0; large.size() < 50000; ++i) large += "<sor>\xC3\xA9 " + std::to_string(i) + "</sor>\n";
  // 3069 and 6138 are multiples of 3, so base64 ends without padding. 3070 leaves one byte over
  // and needs padding. A cut may also fall inside a multi-byte character.
  for (const std::size_t size : {large.size(), std::size_t{3069}, std::size_t{3070}, std::size_t{6138}}) {
    const std::string document = large.substr(0, size);
    ASSERT_TRUE(Submit(List({"MODIFY"}), List({document})).has_value());
    // A final response entry shows the call ran through to the answer.
    EXPECT_EQ(ParseLog(folder_.Log()).back().kind, "response");
    const auto entries = ParseLog(folder_.Log());
    std::string base;
    // The log accumulates across iterations, so the loop keeps the last signature entry, the one
    // for this size.
    for (const auto& entry : entries) {
      if (entry.kind == "signature") base = entry.text;
    }
    EXPECT_THAT(base, EndsWith(OperationHash(communicator_, "MODIFY", document))) << size;
  }
}

TEST_F(RequestBuilding, OperationTextsAreMemberNamesOrValuesAndTheRequestUsesTheName) {
  // " STORNO " is trimmed. Numeric texts are enumeration values: "2" gives STORNO, "0" CREATE and
  // "1" MODIFY. The hashes use the member names.
  ASSERT_TRUE(Submit(List({" STORNO ", "2", "0", "1"}), List({"a", "b", "c", "d"})).has_value());
  const auto request = PostedAs<v3::ManageInvoiceRequest>();
  const auto& items = *request->invoiceOperations->invoiceOperation;
  EXPECT_EQ(items[0].invoiceOperation, v3::ManageInvoiceOperationType::STORNO);
  EXPECT_EQ(items[1].invoiceOperation, v3::ManageInvoiceOperationType::STORNO);
  EXPECT_EQ(items[2].invoiceOperation, v3::ManageInvoiceOperationType::CREATE);
  EXPECT_EQ(items[3].invoiceOperation, v3::ManageInvoiceOperationType::MODIFY);
  EXPECT_THAT(SignatureBaseEntry(), EndsWith(OperationHash(communicator_, "STORNO", "a") +
                                             OperationHash(communicator_, "STORNO", "b") +
                                             OperationHash(communicator_, "CREATE", "c") +
                                             OperationHash(communicator_, "MODIFY", "d")));
}

TEST_F(RequestBuilding, AnEmptyDocumentsListSendsOnlyCompressedContent) {
  // Absent operations are accepted only together with an empty documents list; with a document
  // they throw (see the bad-arguments test).
  ASSERT_TRUE(Submit(std::nullopt, List({})).has_value());
  const auto request = PostedAs<v3::ManageInvoiceRequest>();
  EXPECT_FALSE(request->invoiceOperations->invoiceOperation.has_value() &&
               !request->invoiceOperations->invoiceOperation->empty());
  EXPECT_EQ(ElementCount(Posted(), "invoiceOperation"), 0u);
  // With no items the signature base ends at the masked key, with no operation hashes.
  EXPECT_THAT(SignatureBaseEntry(), EndsWith("********"));
}

TEST_F(RequestBuilding, BadSubmissionArgumentsFailBeforeAnythingIsLoggedOrSent) {
  struct Case {
    TextList operations;
    TextList documents;
  };
  // The cases are a lower-case name, two names joined by a comma, an out-of-range value, fewer
  // operations than documents, an absent list on either side, and a null entry on either side.
  const std::vector<Case> cases{
      {List({"create"}), List({"a"})},
      {List({"CREATE,MODIFY"}), List({"a"})},
      {List({"3"}), List({"a"})},
      {List({"CREATE"}), List({"a", "b"})},
      {std::nullopt, List({"a"})},
      {List({"CREATE"}), std::nullopt},
      {List({std::nullopt}), List({"a"})},
      {List({"CREATE"}), List({std::nullopt})},
  };
  for (const Case& c : cases) {
    // Both operations throw std::runtime_error for each case, so the specific error types below
    // are caught by it as well.
    EXPECT_THROW(Submit(c.operations, c.documents), std::runtime_error);
    EXPECT_THROW(Annul(c.operations, c.documents), std::runtime_error);
  }
  EXPECT_THROW(Submit(List({"create"}), List({"a"})), api::xml::EnumerationTextError);
  EXPECT_THROW(Submit(List({"CREATE"}), List({"a", "b"})), Communication::Common::MissingArgumentError);
  // STORNO is valid for invoices but not for annulments.
  EXPECT_THROW(Annul(List({"STORNO"}), List({"a"})), api::xml::EnumerationTextError);
  EXPECT_THROW(Annul(List({"annul"}), List({"a"})), api::xml::EnumerationTextError);
  // Not even the log file exists, so arguments are checked before the signature base is written.
  EXPECT_FALSE(folder_.LogExists());
  EXPECT_EQ(transport_.Posts(), 0);
}

TEST_F(RequestBuilding, AnnulmentItemsCarryTheDocumentsUnderAnnulAndAnEmptyListStaysAnElement) {
  // " 0 " is trimmed and read as ANNUL by its value; the items keep document order from index 1.
  ASSERT_TRUE(Annul(List({"ANNUL", " 0 "}), List({"x", "y"})).has_value());
  const auto request = PostedAs<v3::ManageAnnulmentRequest>();
  const auto& items = *request->annulmentOperations;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].index, 2);
  EXPECT_EQ(items[1].annulmentOperation, v3::ManageAnnulmentOperationType::ANNUL);
  EXPECT_EQ(std::string(items[1].invoiceAnnulment->begin(), items[1].invoiceAnnulment->end()), "y");
  EXPECT_THAT(SignatureBaseEntry(),
              EndsWith(OperationHash(communicator_, "ANNUL", "x") + OperationHash(communicator_, "ANNUL", "y")));
  // Annulment requests never carry a compressedContent element.
  EXPECT_THAT(Posted(), Not(HasSubstr("compressedContent")));

  ASSERT_TRUE(Annul(List({}), List({})).has_value());
  // Empty lists still send one annulmentOperations element, with no operation children.
  EXPECT_EQ(ElementCount(Posted(), "annulmentOperations"), 1u);
  EXPECT_EQ(ElementCount(Posted(), "annulmentOperation"), 0u);
}

TEST_F(RequestBuilding, TransactionStatusQueryAsksForTheOriginalRequestOnlyWhenTold) {
  const SimulatorUser& user = DefaultSimulatorUser();
  for (const bool original : {false, true}) {
    ASSERT_TRUE(communicator_
                    .QueryInvoiceStatusOperation(UniqueRequestId(), user.login, user.password, user.taxNumber,
                                                 user.signKey, user.exchangeKey, " TX 1 ", original, std::nullopt)
                    .has_value());
    const auto request = PostedAs<v3::QueryTransactionStatusRequest>();
    // The transaction id is sent untrimmed, spaces included.
    EXPECT_EQ(request->transactionId, " TX 1 ");
    EXPECT_EQ(request->returnOriginalRequestSpecified, original);
    EXPECT_EQ(ElementCount(Posted(), "returnOriginalRequest"), original ? 1u : 0u);
    if (original) {
      // When present, the element directly follows transactionId at two-space indentation.
      EXPECT_THAT(Posted(), HasSubstr("</transactionId>\r\n  <returnOriginalRequest>true<"));
    }
  }
}

TEST_F(RequestBuilding, BatchIndexIsLeftOutOnlyForMinusOne) {
  // Only -1 leaves the element out; 0 and other negative values such as -2 are sent as given.
  for (const std::int32_t batchIndex : {-1, 0, -2, 7}) {
    ASSERT_TRUE(InvoiceData("OUTBOUND", std::nullopt, batchIndex).has_value());
    const auto query = *PostedAs<v3::QueryInvoiceDataRequest>()->invoiceNumberQuery;
    EXPECT_EQ(query.batchIndexSpecified, batchIndex != -1) << batchIndex;
    if (batchIndex != -1) {
      EXPECT_EQ(query.batchIndex, batchIndex);
      EXPECT_EQ(ElementText(Posted(), "batchIndex"), std::to_string(batchIndex));
    } else {
      EXPECT_EQ(ElementCount(Posted(), "batchIndex"), 0u);
    }
  }
}

TEST_F(RequestBuilding, SupplierTaxNumberIsSentOnlyForInboundAndLast) {
  // An outbound query drops the supplier tax number even when the caller gives one.
  ASSERT_TRUE(InvoiceData("OUTBOUND", "87654321", 3).has_value());
  EXPECT_EQ(ElementCount(Posted(), "supplierTaxNumber"), 0u);
  // "1" is read by value as OUTBOUND, so the supplier is dropped again.
  ASSERT_TRUE(InvoiceData("1", "87654321", 3).has_value());
  EXPECT_EQ(PostedAs<v3::QueryInvoiceDataRequest>()->invoiceNumberQuery->invoiceDirection,
            v3::InvoiceDirectionType::OUTBOUND);

  ASSERT_TRUE(InvoiceData(" INBOUND ", "87654321", 3).has_value());
  const auto query = *PostedAs<v3::QueryInvoiceDataRequest>()->invoiceNumberQuery;
  EXPECT_EQ(query.invoiceDirection, v3::InvoiceDirectionType::INBOUND);
  EXPECT_EQ(query.supplierTaxNumber, "87654321");
  // The trimmed inbound direction sends the supplier as the last child, right after batchIndex.
  EXPECT_THAT(Posted(), HasSubstr("<batchIndex>3</batchIndex>\r\n    <supplierTaxNumber>87654321</supplierTaxNumber>\r\n  "
                                  "</invoiceNumberQuery>"));
  ASSERT_TRUE(InvoiceData("0", std::nullopt, -1).has_value());
  EXPECT_EQ(ElementCount(Posted(), "supplierTaxNumber"), 0u);
}

TEST_F(RequestBuilding, ABadDirectionFailsAfterTheSignatureBaseIsLoggedAndNothingIsSent) {
  // A lower-case name, an out-of-range value and an absent direction each throw.
  for (const std::optional<std::string>& direction :
       {std::optional<std::string>("inbound"), std::optional<std::string>("2"), std::optional<std::string>()}) {
    EXPECT_THROW(InvoiceData(direction, std::nullopt, -1), std::runtime_error);
  }
  const SimulatorUser& user = DefaultSimulatorUser();
  // Mixed-case "Outbound" is refused for the digest query too.
  EXPECT_THROW(communicator_.QueryInvoiceDigestOperation(UniqueRequestId(), user.login, user.password,
                                                         user.taxNumber, user.signKey, std::nullopt, "Outbound",
                                                         1, std::nullopt),
               api::xml::EnumerationTextError);
  // Each of the four failed calls logged its signature base first, and nothing was posted.
  EXPECT_THAT(Kinds(ParseLog(folder_.Log())), ElementsAre("signature", "signature", "signature", "signature"));
  EXPECT_EQ(transport_.Posts(), 0);
}

TEST_F(RequestBuilding, DigestQueryCarriesPageDirectionAndTheCallersParameters) {
  const SimulatorUser& user = DefaultSimulatorUser();
  v3::InvoiceQueryParamsType params;
  v3::DateIntervalParamType interval;
  // The dates are given with an unspecified kind and show up as plain dates in the posted text.
  interval.dateFrom = api::xml::DateTime::FromParts(2024, 3, 1, 0, 0, 0, 0, api::xml::DateTimeKind::Unspecified);
  interval.dateTo = api::xml::DateTime::FromParts(2024, 3, 31, 0, 0, 0, 0, api::xml::DateTimeKind::Unspecified);
  params.mandatoryQueryParams.emplace().Item = interval;

  ASSERT_TRUE(communicator_
                  .QueryInvoiceDigestOperation(UniqueRequestId(), user.login, user.password, user.taxNumber,
                                               user.signKey, std::nullopt, "OUTBOUND", 0, params)
                  .has_value());
  // The url is the base address with the operation's path appended.
  EXPECT_EQ(transport_.LastRequest().url, "http://127.0.0.1:9" + SimulatorProcess::OperationPath("queryInvoiceDigest"));
  auto request = PostedAs<v3::QueryInvoiceDigestRequest>();
  // Page 0 is sent as given here, while the checked fixture refuses it.
  EXPECT_EQ(request->page, 0);
  EXPECT_EQ(ElementText(Posted(), "page"), "0");
  EXPECT_EQ(request->invoiceDirection, v3::InvoiceDirectionType::OUTBOUND);
  EXPECT_THAT(Posted(), HasSubstr("<invoiceIssueDate>"));
  EXPECT_THAT(Posted(), HasSubstr("2024-03-01"));

  ASSERT_TRUE(communicator_
                  .QueryInvoiceDigestOperation(UniqueRequestId(), user.login, user.password, user.taxNumber,
                                               user.signKey, std::nullopt, "INBOUND", 2, std::nullopt)
                  .has_value());
  // Absent query parameters leave out the whole invoiceQueryParams element.
  EXPECT_EQ(ElementCount(Posted(), "invoiceQueryParams"), 0u);
}

// The parameter is a setting key that is removed from the folder before the call.
class MissingSettings : public ::testing::TestWithParam<std::string> {};

TEST_P(MissingSettings, AnOperationWithoutItsSettingFailsBeforeAnythingIsLoggedOrSent) {
  HostFolder folder("http://127.0.0.1:9", {{GetParam(), std::nullopt}});
  ScriptedTransport transport = ScriptedTransport::Answering(500, "Internal Server Error", GeneralErrorAnswer("X"));
  TestCommunicator communicator;
  communicator.SetHttpTransport(transport);
  const SimulatorUser& u = DefaultSimulatorUser();
  const std::string& key = GetParam();
  // Calls the operation that needs the removed key. osaUri and operationQueryTaxpayer both fall
  // through to the taxpayer query.
  const auto run = [&]() -> std::optional<std::string> {
    if (key == "operationTokenExchange") {
      return communicator.TokenExchangeOperation("R1", u.login, u.password, u.taxNumber, u.signKey, u.exchangeKey, std::nullopt);
    }
    if (key == "operationManageInvoice") {
      return communicator.ManageInvoiceOperation("R1", u.login, u.password, u.taxNumber, u.signKey, u.exchangeKey,
                                                 "T", List({"CREATE"}), List({"a"}), std::nullopt);
    }
    if (key == "operationManageAnnulment") {
      return communicator.ManageAnnulmentOperation("R1", u.login, u.password, u.taxNumber, u.signKey, u.exchangeKey,
                                                   "T", List({"ANNUL"}), List({"a"}), std::nullopt);
    }
    if (key == "operationQueryTransactionStatus") {
      return communicator.QueryInvoiceStatusOperation("R1", u.login, u.password, u.taxNumber, u.signKey,
                                                      u.exchangeKey, "TX", false, std::nullopt);
    }
    if (key == "operationQueryInvoiceData") {
      return communicator.QueryInvoiceDataOperation("R1", u.login, u.password, u.taxNumber, u.signKey,
                                                    std::nullopt, "N", "OUTBOUND", std::nullopt, -1);
    }
    if (key == "operationQueryInvoiceDigest") {
      return communicator.QueryInvoiceDigestOperation("R1", u.login, u.password, u.taxNumber, u.signKey,
                                                      std::nullopt, "OUTBOUND", 1, std::nullopt);
    }
    return communicator.QueryTaxpayerOperation("R1", u.login, u.password, u.taxNumber, u.signKey,
                                               u.exchangeKey, std::nullopt, std::nullopt, "24587193");
  };
  // The error must be a ConfigurationError naming the key. Any other exception escapes and fails
  // the test.
  try {
    run();
    ADD_FAILURE() << "no error for a missing " << key;
  } catch (const Communication::Common::ConfigurationError& error) {
    EXPECT_THAT(error.what(), HasSubstr(key));
  }
  // No log file is created, so settings are read before the signature base is written.
  EXPECT_FALSE(folder.LogExists());
  EXPECT_EQ(transport.Posts(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, MissingSettings,
                         ::testing::Values("osaUri", "operationTokenExchange", "operationManageInvoice",
                                           "operationManageAnnulment", "operationQueryTransactionStatus",
                                           "operationQueryTaxpayer", "operationQueryInvoiceData",
                                           "operationQueryInvoiceDigest"));

TEST(SoftwareBlock, AMissingKeyOrABadSoftwareOperationFailsAfterTheSignatureBaseAndNothingIsSent) {
  struct Case {
    SettingChanges changes;
    // When several keys are missing, one error names each of them in quotes.
    std::vector<std::string> named;  // every missing key, in one error
  };
  // A lower-case software operation is refused, as is a missing developer contact alone or
  // together with the software name.
  for (const Case& c : {Case{{{"softwareOperation", "local_software"}}, {"softwareOperation"}},
                        Case{{{"softwareDevContact", std::nullopt}}, {"softwareDevContact"}},
                        Case{{{"softwareDevContact", std::nullopt}, {"softwareName", std::nullopt}},
                             {"'softwareDevContact'", "'softwareName'"}}}) {
    HostFolder folder("http://127.0.0.1:9", c.changes);
    ScriptedTransport transport = ScriptedTransport::Answering(500, "Internal Server Error", GeneralErrorAnswer("X"));
    TestCommunicator communicator;
    communicator.SetHttpTransport(transport);
    const SimulatorUser& u = DefaultSimulatorUser();
    try {
      communicator.QueryTaxpayerOperation("R1", u.login, u.password, u.taxNumber, u.signKey, u.exchangeKey,
                                          std::nullopt, std::nullopt, "24587193");
      ADD_FAILURE() << "no error";
    } catch (const Communication::Common::ConfigurationError& error) {
      for (const std::string& key : c.named) EXPECT_THAT(error.what(), HasSubstr(key));
    }
    // Unlike a missing operation setting, these errors come after the signature base is logged.
    EXPECT_THAT(Kinds(ParseLog(folder.Log())), ElementsAre("signature"));
    EXPECT_EQ(transport.Posts(), 0);
  }
  // A padded software operation name is trimmed and accepted.
  HostFolder folder("http://127.0.0.1:9", {{"softwareOperation", " ONLINE_SERVICE "}});
  ScriptedTransport transport = ScriptedTransport::Answering(500, "Internal Server Error", GeneralErrorAnswer("X"));
  TestCommunicator communicator;
  communicator.SetHttpTransport(transport);
  const SimulatorUser& u = DefaultSimulatorUser();
  ASSERT_TRUE(communicator.TokenExchangeOperation("R1", u.login, u.password, u.taxNumber, u.signKey, u.exchangeKey,
                                                  std::nullopt));
  EXPECT_EQ(api::xml::ReadMessage<v3::TokenExchangeRequest>(transport.LastRequest().body)->software->softwareOperation,
            v3::SoftwareOperationType::ONLINE_SERVICE);
}

}  // namespace
}  // namespace kelvo::test
