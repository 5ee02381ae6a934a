// Where the API 2.0 message classes differ from their API 3.0 namesakes, as
// written and read: the three-element header with its timestamp text, the
// plain-text digests, returnOriginalRequest written only when true, one
// namespace for the envelope and the operations, the constructor default of
// an address's countryCode, API 3.0-only elements dropped from answers, and
// the API 2.0 TokenExchangeResponseExt.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "api/v2/Messages.h"
#include "api/xml/MessageReader.h"
#include "api/xml/MessageWriter.h"
#include "communication/v2/Communicator.h"
#include "platform/XmlTree.h"
#include "support/ApiSchema.h"
#include "support/ElementSequence.h"
#include "support/XmlTextSearch.h"
#include "support/XmlTreeWalk.h"

namespace kelvo::test {
namespace {

namespace api = kelvo::api::v2;
namespace xml = kelvo::api::xml;
using ::testing::HasSubstr;
using ::testing::Not;

// Namespace texts copied into strings so they can form ElementSequence pairs.
const std::string kApi(xml::ns::ApiV2);
const std::string kData(xml::ns::DataV2);

// 128 uppercase hex characters, the shape of a SHA-512 or SHA3-512 digest; used for both
// passwordHash and requestSignature.
constexpr std::string_view kHex128 =
    "2F43840A882CFDB7DB0FEC07D419D030D864B47B6B541DC280EF81B937B7A176"
    "E33C052B0D26638CC18A7A2C08D8D311733078A774BF43F6CA57FE8CD74DC28E";

// All four fields are set, but headerVersion is written only when headerVersionSpecified is true,
// and it stays false here.
api::BasicHeaderType Header() {
  api::BasicHeaderType header;
  header.requestId = "RID2024050607";
  // 7 microseconds past a whole second: the text keeps three zeros.
  header.timestamp =
      xml::DateTime(xml::DateTime::FromParts(2024, 5, 6, 7, 8, 9, 0, xml::DateTimeKind::Utc).Ticks() + 70,
                    xml::DateTimeKind::Utc);
  header.requestVersion = api::RequestVersionType::Item20;
  header.headerVersion = api::HeaderVersionType::Item10;
  return header;
}

// Every software field is filled; the sequence test expects them in this order.
api::SoftwareType Software() {
  api::SoftwareType software;
  software.softwareId = "KELVO-TEST-0000001";
  software.softwareName = "Kelvo test host";
  software.softwareOperation = api::SoftwareOperationType::LOCAL_SOFTWARE;
  software.softwareMainVersion = "2.0";
  software.softwareDevName = "Kelvo developers";
  software.softwareDevContact = "dev@kelvo.example";
  software.softwareDevCountryCode = "HU";
  software.softwareDevTaxNumber = "12345676";
  return software;
}

// The parts every request shares: the header, a user with plain hex digests, and software;
// user.emplace() creates the optional user.
template <class Request>
Request Envelope() {
  Request request;
  request.header = Header();
  auto& user = request.user.emplace();
  user.login = "kelvotest01";
  user.passwordHash = std::string(kHex128);
  user.taxNumber = "12345676";
  user.requestSignature = std::string(kHex128);
  request.software = Software();
  return request;
}

// The smallest successful answer: header, result with funcCode OK, and software.
template <class Response>
Response Answered() {
  Response response;
  response.header = Header();
  response.result.emplace().funcCode = api::FunctionCodeType::OK;
  response.software = Software();
  return response;
}

// Replaces only the first occurrence, and throws when there is none, so a case built on wrong text
// fails instead of passing unchanged.
std::string Replace(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  if (at == std::string::npos) throw std::runtime_error("no " + std::string(from) + " in the text");
  return text.replace(at, from.size(), to);
}

// Skips the schema check when the shared schema is absent.
void ExpectValid(const std::string& text) {
  if (const ApiSchema* schema = SharedApiSchema("api-2.0")) {
    EXPECT_EQ(schema->Validate(text), "") << text;
  }
}

TEST(V2Envelope, HeaderHasThreeElementsInOneNamespaceAndDigestsArePlainText) {
  const std::string text = xml::WriteMessage(Envelope<api::TokenExchangeRequest>());
  ExpectValid(text);
  // Every element, user and software included, is in the API 2.0 namespace, and there is no
  // headerVersion.
  EXPECT_EQ(ElementsOf(text), (ElementSequence{{kApi, "TokenExchangeRequest"},
                                              {kApi, "header"},
                                              {kApi, "requestId"},
                                              {kApi, "timestamp"},
                                              {kApi, "requestVersion"},
                                              {kApi, "user"},
                                              {kApi, "login"},
                                              {kApi, "passwordHash"},
                                              {kApi, "taxNumber"},
                                              {kApi, "requestSignature"},
                                              {kApi, "software"},
                                              {kApi, "softwareId"},
                                              {kApi, "softwareName"},
                                              {kApi, "softwareOperation"},
                                              {kApi, "softwareMainVersion"},
                                              {kApi, "softwareDevName"},
                                              {kApi, "softwareDevContact"},
                                              {kApi, "softwareDevCountryCode"},
                                              {kApi, "softwareDevTaxNumber"}}));
  // The 7 microseconds do not show: the text has three fractional digits, all zero.
  EXPECT_EQ(ElementText(text, "timestamp"), "2024-05-06T07:08:09.000Z");
  EXPECT_EQ(ElementText(text, "requestVersion"), "2.0");
  EXPECT_THAT(text, HasSubstr("<passwordHash>" + std::string(kHex128) + "</passwordHash>"));
  EXPECT_THAT(text, HasSubstr("<requestSignature>" + std::string(kHex128) + "</requestSignature>"));
}

TEST(V2Envelope, HeaderVersionIsWrittenOnlyWithItsFlagAndReadingSetsTheFlag) {
  auto request = Envelope<api::TokenExchangeRequest>();
  // With the flag set, headerVersion "1.0" is written; reading sets the flag again, so a write,
  // read and write gives the same text.
  request.header->headerVersionSpecified = true;
  const std::string text = xml::WriteMessage(request);
  ExpectValid(text);
  EXPECT_EQ(ElementText(text, "headerVersion"), "1.0");
  const auto read = xml::ReadMessage<api::TokenExchangeRequest>(text);
  EXPECT_TRUE(read->header->headerVersionSpecified);
  EXPECT_EQ(xml::WriteMessage(*read), text);
}

TEST(V2TransactionStatusRequest, ReturnOriginalRequestIsWrittenOnlyWhenTrue) {
  for (const bool ask : {false, true}) {
    auto request = Envelope<api::QueryTransactionStatusRequest>();
    request.transactionId = "4XK2QAZ9BWPTH1RC";
    request.returnOriginalRequest = ask;
    const std::string text = xml::WriteMessage(request);
    ExpectValid(text);
    EXPECT_EQ(ElementCount(text, "returnOriginalRequest"), ask ? 1u : 0u);
    if (ask) {
      EXPECT_THAT(text, HasSubstr("</transactionId>\r\n  <returnOriginalRequest>true<"));
    }
    EXPECT_EQ(xml::ReadMessage<api::QueryTransactionStatusRequest>(text)->returnOriginalRequest, ask);
  }
  // Read with the declared default spelled out, it is written back without.
  auto request = Envelope<api::QueryTransactionStatusRequest>();
  request.transactionId = "4XK2QAZ9BWPTH1RC";
  const std::string text = xml::WriteMessage(request);
  // An explicit false is inserted right after transactionId; written back it disappears, leaving
  // text equal to the original.
  const std::string spelled =
      Replace(text, "</transactionId>", "</transactionId><returnOriginalRequest>false</returnOriginalRequest>");
  EXPECT_EQ(xml::WriteMessage(*xml::ReadMessage<api::QueryTransactionStatusRequest>(spelled)), text);
}

TEST(V2Answers, GeneralExceptionResponseReadsOnlyInTheApi2Namespace) {
  // A template body whose placeholder "NS" is replaced by a namespace text.
  const std::string body = "<GeneralExceptionResponse xmlns=\"NS\"><funcCode>ERROR</funcCode>"
                           "<errorCode>INVALID_REQUEST</errorCode><message>It broke</message>"
                           "</GeneralExceptionResponse>";
  const auto read = xml::ReadMessage<api::GeneralExceptionResponse>(Replace(body, "NS", xml::ns::ApiV2));
  EXPECT_EQ(read->errorCode, "INVALID_REQUEST");
  ExpectValid(xml::WriteMessage(*read));
  // The same body in the common namespace fails to read as the API 2.0 class.
  EXPECT_THROW(xml::ReadMessage<api::GeneralExceptionResponse>(Replace(body, "NS", xml::ns::Common)),
               xml::MessageReadError);
}

TEST(V2Answers, AnApi3AnswerDoesNotReadAsTheApi2Class) {
  const std::string api2 = xml::WriteMessage(Answered<api::TokenExchangeResponse>());
  // Swaps the first occurrence of the API 2.0 namespace text for the API 3.0 one; reading must
  // then fail.
  const std::string api3 = Replace(api2, xml::ns::ApiV2, xml::ns::ApiV3);
  EXPECT_THROW(xml::ReadMessage<api::TokenExchangeResponse>(api3), xml::MessageReadError);
}

// An answer with info date, validity and minimal taxpayer data, with the Specified flags set so
// that the optional values are written.
api::QueryTaxpayerResponse Taxpayer() {
  auto answer = Answered<api::QueryTaxpayerResponse>();
  answer.infoDate = xml::DateTime::FromParts(2024, 3, 15, 0, 0, 0, 0, xml::DateTimeKind::Utc);
  answer.infoDateSpecified = true;
  answer.taxpayerValidity = true;
  answer.taxpayerValiditySpecified = true;
  auto& data = answer.taxpayerData.emplace();
  data.taxpayerName = "Minta Bt.";
  data.taxNumberDetail.emplace().taxpayerId = "11223344";
  return answer;
}

TEST(V2Answers, AnAddressWithoutCountryCodeIsWrittenBackWithHU) {
  auto answer = Taxpayer();
  // Creates the address list and appends one item to it.
  auto& item = answer.taxpayerData->taxpayerAddressList.emplace().emplace_back();
  item.taxpayerAddressType = api::TaxpayerAddressTypeType::HQ;
  auto& address = item.taxpayerAddress.emplace();
  address.postalCode = "2000";
  address.city = "Szentendre";
  // Street name and category hold non-ASCII UTF-8 bytes.
  address.streetName = "F\xC5\x91";
  address.publicPlaceCategory = "t\xC3\xA9r";
  address.number = "3";
  // countryCode is never set here; the constructor default writes HU.
  const std::string withCountry = xml::WriteMessage(answer);
  ExpectValid(withCountry);
  EXPECT_EQ(ElementText(withCountry, "countryCode"), "HU");
  // The address parts are in the data namespace.
  EXPECT_THAT(ElementsOf(withCountry), ::testing::Contains(ElementSequence::value_type{kData, "countryCode"}));

  // Removes the prefixed countryCode element; reading without it and writing back yields HU again.
  const std::string sent = Replace(withCountry, "<data:countryCode>HU</data:countryCode>", "");
  ASSERT_EQ(ElementCount(sent, "countryCode"), 0u);
  EXPECT_EQ(xml::WriteMessage(*xml::ReadMessage<api::QueryTaxpayerResponse>(sent)), withCountry);
}

// A one-page digest result holding one digest, written as text for the parameter cases.
std::string DigestAnswer() {
  auto answer = Answered<api::QueryInvoiceDigestResponse>();
  auto& result = answer.invoiceDigestResult.emplace();
  result.currentPage = 1;
  result.availablePage = 1;
  auto& digest = result.invoiceDigest.emplace().emplace_back();
  digest.invoiceNumber = "INV-1";
  digest.invoiceOperation = api::ManageInvoiceOperationType::CREATE;
  digest.invoiceCategory = api::InvoiceCategoryType::NORMAL;
  digest.invoiceIssueDate = xml::DateTime::FromParts(2024, 3, 15, 0, 0, 0, 0, xml::DateTimeKind::Unspecified);
  digest.supplierTaxNumber = "12345676";
  digest.supplierGroupTaxNumber = "17781500";
  digest.supplierName = "Minta Bt.";
  digest.source = api::SourceType::XML;
  digest.transactionId = "4XK2QAZ9BWPTH1RC";
  digest.index = 1;
  digest.insDate = xml::DateTime::FromParts(2024, 3, 15, 10, 0, 0, 0, xml::DateTimeKind::Utc);
  return xml::WriteMessage(answer);
}

// Answers carrying an element only API 3.0 has, as a service speaking the
// wrong generation might send: they read, and the element is gone from what
// is written back.
struct Api3OnlyElement {
  std::string name;
  xml::ClassInfoFn answerClass;
  std::string answer;   // a valid API 2.0 answer
  std::string after;    // the text the element is inserted after
  std::string element;  // the API 3.0 element
};

class Api3OnlyElements : public ::testing::TestWithParam<Api3OnlyElement> {};

// The original answer must be valid. The API 3.0 element is inserted after the marker text, the
// answer is read through the class info, and writing back must give the original exactly.
TEST_P(Api3OnlyElements, AreDroppedFromTheResultString) {
  const Api3OnlyElement& c = GetParam();
  ExpectValid(c.answer);
  const std::string received = Replace(c.answer, c.after, c.after + c.element);
  // The class is chosen at run time from answerClass, not by a template argument.
  const auto read = xml::ReadMessage(received, c.answerClass());
  EXPECT_EQ(xml::WriteMessage(*read), c.answer);
}

// Each case name becomes the test's suffix; each element is inserted after the closing tag given
// in its case.
INSTANTIATE_TEST_SUITE_P(
    V2Answers, Api3OnlyElements,
    ::testing::Values(
        Api3OnlyElement{"DigestSupplierGroupMemberTaxNumber", &api::QueryInvoiceDigestResponse::Info, DigestAnswer(),
                        "</supplierTaxNumber>",
                        "<supplierGroupMemberTaxNumber>17781500</supplierGroupMemberTaxNumber>"},
        Api3OnlyElement{"DigestCompletenessIndicator", &api::QueryInvoiceDigestResponse::Info, DigestAnswer(),
                        "</insDate>", "<completenessIndicator>false</completenessIndicator>"},
        Api3OnlyElement{"TaxpayerIncorporation", &api::QueryTaxpayerResponse::Info, xml::WriteMessage(Taxpayer()),
                        "</taxNumberDetail>", "<incorporation>ORGANIZATION</incorporation>"},
        Api3OnlyElement{"ResultNotifications", &api::QueryTaxpayerResponse::Info, xml::WriteMessage(Taxpayer()), "</funcCode>",
                        "<notifications><notification><notificationCode>N1</notificationCode>"
                        "<notificationText>Note</notificationText></notification></notifications>"}),
    [](const ::testing::TestParamInfo<Api3OnlyElement>& param) { return param.param.name; });

TEST(V2TokenExchangeResponseExt, InheritedElementsInTheApi2NamespaceThenTheDecodedTokenInNone) {
  // Built from a TokenExchangeResponse, so header, result and software are inherited and written
  // before the extended fields.
  Communication::v2::TokenExchangeResponseExt extended(Answered<api::TokenExchangeResponse>());
  extended.encodedExchangeToken = std::vector<std::uint8_t>{1, 2, 3};
  extended.tokenValidityFrom = xml::DateTime::FromParts(2024, 3, 15, 10, 0, 0, 0, xml::DateTimeKind::Utc);
  extended.tokenValidityTo = xml::DateTime::FromParts(2024, 3, 15, 10, 5, 0, 0, xml::DateTimeKind::Utc);
  extended.decodedExchangeToken = "9b1c4a2e-5f3d";
  const auto root = platform::ParseXmlDocument(xml::WriteMessage(extended));
  EXPECT_EQ(root->localName, "TokenExchangeResponseExt");
  EXPECT_EQ(root->namespaceUri, "");
  ElementSequence children;
  for (const platform::XmlElement* child : ChildElements(*root)) {
    children.emplace_back(child->namespaceUri, child->localName);
  }
  // The inherited elements and the extension's own fields are in the API 2.0 namespace; the
  // decoded token, in no namespace, comes last.
  EXPECT_EQ(children, (ElementSequence{{kApi, "header"},
                                       {kApi, "result"},
                                       {kApi, "software"},
                                       {kApi, "encodedExchangeToken"},
                                       {kApi, "tokenValidityFrom"},
                                       {kApi, "tokenValidityTo"},
                                       {"", "decodedExchangeToken"}}));
}

}  // namespace
}  // namespace kelvo::test
