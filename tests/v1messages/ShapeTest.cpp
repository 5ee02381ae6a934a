// The shapes where the API 1.x message classes differ from a plain reading of
// the schema, and the edge cases of their use: the three-element header with
// its timestamp text, the declared defaults, the software block's presence
// flag, the submission's flags, the enumerations of this generation and the
// extended token answer.
#include <gtest/gtest.h>

#include "TypicalMessages.h"
#include "api/xml/MessageReader.h"
#include "api/xml/MessageWriter.h"
#include "communication/legacy/TokenExchangeResponseExt.h"
#include "platform/XmlTree.h"
#include "support/ScopedTimeZone.h"
#include "support/XmlTreeWalk.h"

namespace kelvo::test::v1 {
namespace {

using platform::XmlElement;
// The namespace every API element of the written messages carries; the extension test expects it
// on all children but the last.
constexpr std::string_view kApi = xml::ns::ApiV1;

// The local names of the element children, in order.
std::vector<std::string> Names(const XmlElement& e) {
  std::vector<std::string> out;
  for (const XmlElement* c : ChildElements(e)) out.push_back(c->localName);
  return out;
}

// Returns the first element child with this local name, in any namespace; it throws instead of
// returning null, so a missing element fails the test with its name.
const XmlElement& Child(const XmlElement& e, std::string_view name) {
  for (const XmlElement* c : ChildElements(e)) {
    if (c->localName == name) return *c;
  }
  throw std::runtime_error("no child " + std::string(name) + " in " + e.localName);
}

// Tests check the tree of the written text, not the object's fields.
std::unique_ptr<XmlElement> Parse(const xml::MessageObject& object) {
  return platform::ParseXmlDocument(xml::WriteMessage(object));
}

// Replaces only the first occurrence and throws when there is none, so a test cannot pass on a
// text it never changed.
std::string Replace(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  if (at == std::string::npos) throw std::runtime_error("no " + std::string(from) + " in the text");
  return text.replace(at, from.size(), to);
}

TEST(V1Header, HasExactlyRequestIdTimestampAndRequestVersionAllInTheApiNamespace) {
  api::TokenExchangeRequest request;
  FillRequest(request, api::RequestVersionType::Item10);
  const auto root = Parse(request);
  EXPECT_EQ(Names(*root), (std::vector<std::string>{"header", "user", "software"}));
  const XmlElement& header = Child(*root, "header");
  EXPECT_EQ(Names(header), (std::vector<std::string>{"requestId", "timestamp", "requestVersion"}));
  for (const XmlElement* e : ChildElements(header)) EXPECT_EQ(e->namespaceUri, kApi) << e->localName;
  // The timestamp text comes from the shared header builder and must come back to the millisecond
  // with its "Z".
  EXPECT_EQ(TextOf(Child(header, "timestamp")), "2020-07-01T10:20:30.456Z");
  EXPECT_EQ(TextOf(Child(header, "requestVersion")), "1.0");
}

// A default header is emplaced: its unset requestId is left out and headerVersion never appears,
// so only two children are written.
TEST(V1Header, ItsConstructorSelectsVersion11AndHeaderVersion10WhichIsNeverWritten) {
  api::TokenExchangeResponse answer;
  answer.header.emplace();
  EXPECT_EQ(answer.header->requestVersion, api::RequestVersionType::Item11);
  EXPECT_EQ(answer.header->headerVersion, api::HeaderVersionType::Item10);
  const auto root = Parse(answer);
  const XmlElement& header = Child(*root, "header");
  EXPECT_EQ(Names(header), (std::vector<std::string>{"timestamp", "requestVersion"}));
  EXPECT_EQ(TextOf(Child(header, "requestVersion")), "1.1");
}

TEST(V1Header, TimestampTextWithZIsWrittenBackUnchangedToTheMillisecond) {
  // POSIX zone rule: one hour ahead of UTC, two in summer time from the last Sunday of March to
  // the last Sunday of October at 03:00.
  const ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  api::BasicHeaderType header;
  header.timestamp("2020-07-01T10:20:30.4567Z");
  // The fourth fraction digit is cut off, not rounded: .4567 becomes .456.
  EXPECT_EQ(header.timestamp(), "2020-07-01T10:20:30.456Z");
  EXPECT_EQ(header._timestamp.ToLocalTime().Hour(), 12);  // summer time, two hours ahead
  // An offset text is turned to UTC: 12:20 at +02:00 is 10:20Z.
  header.timestamp("2020-07-01T12:20:30.456+02:00");
  EXPECT_EQ(header.timestamp(), "2020-07-01T10:20:30.456Z");
}

TEST(V1Header, AnInstantInTheRepeatedHourOfTheAutumnClockChangeIsWrittenBackUnchanged) {
  const ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  api::BasicHeaderType header;
  // 02:30 summer time; the clocks show 02:30 again an hour later.
  header.timestamp("2020-10-25T00:30:00.000Z");
  EXPECT_EQ(header.timestamp(), "2020-10-25T00:30:00.000Z");
  header.timestamp("2020-10-25T01:30:00.000Z");
  EXPECT_EQ(header.timestamp(), "2020-10-25T01:30:00.000Z");
}

TEST(V1Header, AnAnswerTimestampWithoutDesignatorIsTakenAsLocalTimeAndShiftedByTheOffset) {
  const ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  api::ManageInvoiceResponse answer;
  FillResponse(answer);
  answer.transactionId = "SIM1ABCDEFGHIJKL";
  const std::string written = xml::WriteMessage(answer);
  const auto read = xml::ReadMessage<api::ManageInvoiceResponse>(
      Replace(written, "2020-07-01T10:20:30.456Z", "2020-07-01T10:20:30.456"));
  EXPECT_EQ(read->header->_timestamp.Kind(), xml::DateTimeKind::Unspecified);
  // The text is read as local summer time, two hours ahead, so 10:20:30.456 becomes 08:20:30.456Z.
  EXPECT_EQ(read->header->timestamp(), "2020-07-01T08:20:30.456Z");
  // A text with "Z" comes back unchanged.
  EXPECT_EQ(xml::WriteMessage(*xml::ReadMessage<api::ManageInvoiceResponse>(written)), written);
}

TEST(V1Software, TheOperationIsWrittenOnlyWhenItsPresenceFlagIsSet) {
  api::TokenExchangeRequest request;
  FillRequest(request);
  EXPECT_EQ(TextOf(Child(Child(*Parse(request), "software"), "softwareOperation")), "LOCAL_SOFTWARE");
  // The operation value stays in the object; only the flag decides whether it is written.
  request.software->softwareOperationSpecified = false;
  const auto names = Names(Child(*Parse(request), "software"));
  EXPECT_EQ(std::count(names.begin(), names.end(), "softwareOperation"), 0);
  // Read from an answer, the element sets the flag.
  api::TokenExchangeResponse answer;
  FillResponse(answer);
  // The written answer holds the element, and reading it back must set the flag.
  EXPECT_TRUE(xml::ReadMessage<api::TokenExchangeResponse>(xml::WriteMessage(answer))->software->softwareOperationSpecified);
}

TEST(V1StatusQuery, ReturnOriginalRequestIsWrittenOnlyWhenTrue) {
  api::QueryInvoiceStatusRequest request;
  FillRequest(request);
  request.transactionId = "SIM1ABCDEFGHIJKL";
  EXPECT_FALSE(request.returnOriginalRequest);
  // Left false, the flag is not written, so transactionId is the last child.
  EXPECT_EQ(Names(*Parse(request)).back(), "transactionId");
  request.returnOriginalRequest = true;
  const auto root = Parse(request);
  EXPECT_EQ(Names(*root).back(), "returnOriginalRequest");
  EXPECT_EQ(TextOf(Child(*root, "returnOriginalRequest")), "true");
}

TEST(V1Submission, BothFlagsAreAlwaysWrittenFalseUnlessSetThenTheItems) {
  api::ManageInvoiceRequest request;
  FillRequest(request);
  auto& list = request.invoiceOperations.emplace();
  api::InvoiceOperationType& item = list.invoiceOperation.emplace().emplace_back();
  item.index = 1;
  item.operation = api::OperationType::ANNUL;
  item.invoice = Bytes("abc");
  const auto root = Parse(request);
  const XmlElement& written = Child(*root, "invoiceOperations");
  // Neither flag was set, yet both are written, as "false", before the items.
  EXPECT_EQ(Names(written), (std::vector<std::string>{"technicalAnnulment", "compressedContent", "invoiceOperation"}));
  EXPECT_EQ(TextOf(Child(written, "technicalAnnulment")), "false");
  EXPECT_EQ(TextOf(Child(written, "compressedContent")), "false");
  const XmlElement& operation = Child(written, "invoiceOperation");
  EXPECT_EQ(Names(operation), (std::vector<std::string>{"index", "operation", "invoice"}));
  EXPECT_EQ(TextOf(Child(operation, "operation")), "ANNUL");
  // The invoice bytes are written in base64: "abc" gives "YWJj".
  EXPECT_EQ(TextOf(Child(operation, "invoice")), "YWJj");
}

TEST(V1Enumerations, HoldTheMembersOfThisGeneration) {
  EXPECT_EQ(xml::XmlText(api::RequestVersionType::Item10), "1.0");
  EXPECT_EQ(xml::XmlText(api::RequestVersionType::Item11), "1.1");
  EXPECT_EQ(xml::XmlText(api::OperationType::ANNUL), "ANNUL");
  // The status enumeration of this generation has four members; the status answer test shows SAVED
  // is not among the texts the reader accepts.
  EXPECT_EQ(api::XmlEnumInfo(api::InvoiceStatusType{}).members.size(), 4u);
}

TEST(V1StatusAnswer, AnInvoiceStatusSavedDoesNotRead) {
  const auto answers = TypicalAnswers();
  const auto typical = std::find_if(answers.begin(), answers.end(),
                                    [](const auto& a) { return a.name == "QueryInvoiceStatusResponse"; });
  const std::string text = xml::WriteMessage(*typical->make());
  EXPECT_NO_THROW(xml::ReadMessage<api::QueryInvoiceStatusResponse>(text));
  // The typical answer holds ">DONE<" once, in its first result, so only that status changes.
  EXPECT_THROW(xml::ReadMessage<api::QueryInvoiceStatusResponse>(Replace(text, ">DONE<", ">SAVED<")),
               std::exception);
}

TEST(V1TokenAnswer, TheExtensionHasItsRootInNoNamespaceAndTheDecodedTokenLast) {
  api::TokenExchangeResponse answer;
  FillResponse(answer);
  answer.encodedExchangeToken = Bytes("0123456789abcdef");
  // The extension is built from a filled answer and adds the decoded token to its fields.
  Communication::TokenExchangeResponseExt extended(answer);
  extended.decodedExchangeToken = "9b1c4a2e";
  const auto root = Parse(extended);
  EXPECT_EQ(root->localName, "TokenExchangeResponseExt");
  EXPECT_EQ(root->namespaceUri, "");
  EXPECT_EQ(Names(*root), (std::vector<std::string>{"header", "result", "software", "encodedExchangeToken",
                                                    "tokenValidityFrom", "tokenValidityTo", "decodedExchangeToken"}));
  const auto children = ChildElements(*root);
  // The condition i + 1 < size checks every child but the last and runs no step on an empty list.
  for (std::size_t i = 0; i + 1 < children.size(); ++i) EXPECT_EQ(children[i]->namespaceUri, kApi);
  EXPECT_EQ(children.back()->namespaceUri, "");
  EXPECT_EQ(TextOf(*children.back()), "9b1c4a2e");
}

}  // namespace
}  // namespace kelvo::test::v1
