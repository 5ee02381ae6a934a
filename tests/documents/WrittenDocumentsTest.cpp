// Documents made here for every generation, and the shapes the schemas alone
// do not fix: they read, write back saying the same, and stay valid.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "api/v1/documents/Documents.h"
#include "api/v2/documents/Documents.h"
#include "api/v3/documents/Documents.h"
#include "api/xml/MessageReader.h"
#include "api/xml/MessageWriter.h"
#include "documents/DocumentNodes.h"
#include "documents/WrittenDocuments.h"
#include "support/ApiSchema.h"
#include "support/TestPaths.h"

namespace kelvo::test {
namespace {

namespace v1 = api::v1;
namespace v2 = api::v2;
namespace v3 = api::v3;

// Replaces the first occurrence only. A missing pattern records a non-fatal failure naming it and
// returns the text unchanged, so the test goes on with the original.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  // The search restarts one character past each match, so overlapping matches count: "aa" occurs
  // twice in "aaa".
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// document is a std::string so that both the constants and a generated text such as
// Api2MetricsResponse() fit in one array; schema names the schema set passed to SharedApiSchema.
struct WrittenCase {
  const char* name;
  const char* generation;
  const char* schema;
  std::string document;
};

TEST(WrittenDocuments, ReadAndWriteBackSayingTheSameValidByTheirSchemas) {
  // The 1.x invoice and annulment each run under both 1.0 and 1.1, each time against the matching
  // schema.
  const WrittenCase cases[] = {
      {"API 2.0 invoice", "2.0", "api-2.0", kApi2Invoice},
      {"API 2.0 annulment", "2.0", "api-2.0", kApi2Annulment},
      {"API 1.1 invoice", "1.1", "api-1.1", kApi1Invoice},
      {"API 1.0 invoice", "1.0", "api-1.0", kApi1Invoice},
      {"API 1.1 annulment (.000Z kept)", "1.1", "api-1.1", kApi1Annulment},
      {"API 1.0 annulment (.000Z kept)", "1.0", "api-1.0", kApi1Annulment},
      {"API 3.0 metrics", "3.0", "api-3.0", kApi3MetricsResponse},
      {"API 3.0 metrics list", "3.0", "api-3.0", kApi3MetricsListResponse},
      {"API 2.0 metrics", "2.0", "api-2.0", Api2MetricsResponse()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ApiSchema* schema = SharedApiSchema(c.schema);
    // GTEST_SKIP returns from the whole test body, so a missing schema skips this case and every
    // case after it.
    if (schema == nullptr) GTEST_SKIP() << "the shared schemas are not beside this clone";
    // Checking the input first means a later failure points at the writing, not at the fixture; a
    // failing ASSERT ends the whole test.
    ASSERT_EQ(schema->Validate(c.document), "") << "the document itself";
    const std::string written = Rewritten(c.generation, c.document);
    // Names, namespaces, xsi:type local names and leaf texts must match in order; prefixes and
    // indentation between elements do not count.
    EXPECT_EQ(DocumentNodesOf(written), DocumentNodesOf(c.document));
    EXPECT_EQ(schema->Validate(written), "") << written;
  }
}

TEST(WrittenDocuments, FalseByDefaultBooleansAreWrittenOnlyWhenTrue) {
  const std::string withFalse =
      Replaced(kApi2Invoice, "<depositIndicator>true</depositIndicator>", "<depositIndicator>false</depositIndicator>");
  EXPECT_EQ(Count(Rewritten("2.0", kApi2Invoice), "<depositIndicator>true</depositIndicator>"), 1);
  // Zero matches of the bare name means that neither an opening nor a closing tag is written for
  // false.
  EXPECT_EQ(Count(Rewritten("2.0", withFalse), "depositIndicator"), 0);
}

TEST(WrittenDocuments, AnAddressReadWithoutCountryCodeIsWrittenBackWithHU) {
  // 2.0 loses the customer's AT, so two HUs are expected: the supplier's own and the customer's
  // defaulted one. 1.1 loses the supplier's only countryCode, so one HU is expected.
  const std::string v2Text = Replaced(kApi2Invoice, "<countryCode>AT</countryCode>", "");
  const std::string v1Text = Replaced(kApi1Invoice, "<countryCode>HU</countryCode>", "");
  for (const auto& [generation, text] : {std::pair{"2.0", v2Text}, std::pair{"1.1", v1Text}}) {
    SCOPED_TRACE(generation);
    const std::string written = Rewritten(generation, text);
    EXPECT_EQ(Count(written, "<countryCode>HU</countryCode>"), generation == std::string("2.0") ? 2 : 1) << written;
  }
  EXPECT_EQ(v2::SimpleAddressType{}.countryCode, "HU");
  EXPECT_EQ(v1::DetailedAddressType{}.countryCode, "HU");
  // API 3.0 is different: its simple address has no default, and countryCode starts empty.
  EXPECT_FALSE(v3::SimpleAddressType{}.countryCode.has_value());
}

TEST(WrittenDocuments, ChoiceIdentifiersNameTheElementOfTwinKinds) {
  const auto invoice = api::xml::ReadMessage<v2::InvoiceData>(kApi2Invoice);
  // Items holds variants; std::get throws std::bad_variant_access if the first item is not an
  // InvoiceType.
  const auto& items = *invoice->invoiceMain->Items;
  const auto& lines = *std::get<v2::InvoiceType>(items.at(0)).invoiceLines;
  const auto& codes = *lines.at(0).productCodes;
  // Both codes are plain strings, so ItemElementName alone records which element each came from.
  EXPECT_EQ(codes.at(0).ItemElementName, v2::ItemChoiceType::productCodeOwnValue);
  EXPECT_EQ(codes.at(1).ItemElementName, v2::ItemChoiceType::productCodeValue);
  const auto& normal = *lines.at(1).Item;
  const auto& rate = std::get<v2::LineAmountsNormalType>(normal).lineVatRate;
  EXPECT_EQ(rate->ItemElementName, v2::ItemChoiceType1::vatOutOfScope);
  EXPECT_EQ(std::get<bool>(*rate->Item), true);
  const auto& takeover = std::get<v2::ProductFeeTakeoverDataType>(*lines.at(0).productFeeClause->Item);
  EXPECT_EQ(takeover.takeoverReason, v2::TakeoverType::Item02_aa);

  // A value that does not fit the kind the identifier names is not written.
  auto wrong = *invoice;
  auto& wrongLines = *std::get<v2::InvoiceType>(wrong.invoiceMain->Items->at(0)).invoiceLines;
  // The identifier now names vatPercentage while Item still holds the bool true, so the writer
  // must refuse it.
  std::get<v2::LineAmountsNormalType>(*wrongLines.at(1).Item).lineVatRate->ItemElementName =
      v2::ItemChoiceType1::vatPercentage;
  EXPECT_THROW(api::xml::WriteMessage(wrong), api::xml::MessageWriteError);
}

// The API 3.0 customer VAT data: a string alternative, and the tax number
// whose inherited children are in the base namespace.
TEST(WrittenDocuments, Api3CustomerVatDataAndGlnListsAreWrittenAsTheSchemaSays) {
  const auto shared = SharedDir();
  if (!shared) GTEST_SKIP() << "the shared schemas are not beside this clone";
  // This sample's customer VAT data uses the customerTaxNumber alternative, as the assertion below
  // checks.
  const std::string sample = ReadFile(*shared / "schemas/samples-3.0/data/Belfoldi_termekertekesites.xml");
  auto invoice = api::xml::ReadMessage<v3::InvoiceData>(sample);
  auto& head = *std::get<v3::InvoiceType>(invoice->invoiceMain->Items->at(0)).invoiceHead;
  // A reference into the invoice, so the edits below change the message that gets written.
  auto& vatData = head.customerInfo->customerVatData;
  ASSERT_TRUE(vatData.has_value());
  EXPECT_EQ(vatData->ItemElementName, v3::ItemChoiceType::customerTaxNumber);
  const std::string asTaxNumber = api::xml::WriteMessage(*invoice);
  const auto nodes = DocumentNodesOf(asTaxNumber);
  const auto at =
      std::find_if(nodes.begin(), nodes.end(), [](const auto& n) { return n.localName == "customerTaxNumber"; });
  ASSERT_NE(at, nodes.end());
  EXPECT_EQ(at->namespaceUri, std::string(api::xml::ns::DataV3));
  // at + 1 is the first child of customerTaxNumber because the nodes are in pre-order.
  EXPECT_EQ((at + 1)->localName, "taxpayerId");
  EXPECT_EQ((at + 1)->namespaceUri, std::string(api::xml::ns::BaseV3));

  // Switching alternatives needs both fields: the value and the identifier that names its element.
  vatData->Item = std::string("ATU12345678");
  vatData->ItemElementName = v3::ItemChoiceType::communityVatNumber;
  v3::ConventionalInvoiceInfoType info;
  info.glnNumbersSupplier = {"1234567890123", "2345678901234"};
  info.glnNumbersCustomer = {"3456789012345"};
  head.invoiceDetail->conventionalInvoiceInfo = info;
  const std::string written = api::xml::WriteMessage(*invoice);
  EXPECT_NE(written.find("<communityVatNumber>ATU12345678</communityVatNumber>"), std::string::npos) << written;
  std::vector<std::string> gln;
  for (const auto& node : DocumentNodesOf(written)) {
    if (node.localName.rfind("gln", 0) == 0) gln.push_back(node.localName + " " + node.text);
  }
  // Each list is a wrapper holding glnNumber children; a wrapper has element children, so its text
  // is empty, which leaves the trailing space.
  EXPECT_EQ(gln, (std::vector<std::string>{"glnNumbersSupplier ", "glnNumber 1234567890123", "glnNumber 2345678901234",
                                           "glnNumbersCustomer ", "glnNumber 3456789012345"}));
  EXPECT_EQ(SharedApiSchema("api-3.0")->Validate(written), "") << written;
}

TEST(WrittenDocuments, AnApi1InvoiceHoldingAnAnnulmentHasOneChild) {
  v1::Invoice invoice;
  v1::InvoiceAnnulmentType annulment;
  annulment.annulmentReference = "KV-1";
  // Parsed without fractional seconds; the writer must still put out three digits, ".000Z".
  annulment.annulmentTimestamp = api::xml::ParseDateTime("2019-05-03T08:15:00Z");
  invoice.Item = annulment;
  const std::string written = api::xml::WriteMessage(invoice);
  const auto nodes = DocumentNodesOf(written);
  // Guards the indexing of nodes[1] below.
  ASSERT_GE(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].localName, "Invoice");
  EXPECT_EQ(nodes[1].localName, "invoiceAnnulment");
  // The annulment takes the place of invoiceExchange rather than sitting beside it.
  EXPECT_EQ(std::count_if(nodes.begin(), nodes.end(), [](const auto& n) { return n.localName == "invoiceExchange"; }),
            0);
  EXPECT_NE(written.find("<annulmentTimestamp>2019-05-03T08:15:00.000Z</annulmentTimestamp>"), std::string::npos)
      << written;
}

}  // namespace
}  // namespace kelvo::test
