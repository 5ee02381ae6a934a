// Hostile or broken documents fail with the library's own error, quickly and
// without exhausting memory; nothing is returned for them.
#include <gtest/gtest.h>

#include <string>

#include "api/documents/DocumentRewrite.h"
#include "documents/DocumentNodes.h"

namespace kelvo::test {
namespace {

using api::documents::DocumentError;

// The opening tag of a 3.0 InvoiceData in its data namespace, shared by the cases that need a
// valid 3.0 root.
const std::string kInvoiceOpen = R"(<InvoiceData xmlns="http://schemas.nav.gov.hu/OSA/3.0/data">)";

// An invoice of empty lines: seven bytes of text each, a whole line object
// each when read.
std::string EmptyLines(std::size_t count) {
  // 400000 lines make 2.8 MB of line text.
  std::string text = kInvoiceOpen + "<invoiceMain><invoice><invoiceLines>";
  for (std::size_t i = 0; i < count; ++i) text += "<line/>";
  return text + "</invoiceLines></invoice></invoiceMain></InvoiceData>";
}

// Nested puts depth levels of <a> inside the root. At 100000 levels this is far past the 64-level
// limit the error names.
std::string Nested(int depth) {
  std::string text = kInvoiceOpen;
  for (int i = 0; i < depth; ++i) text += "<a>";
  for (int i = 0; i < depth; ++i) text += "</a>";
  return text + "</InvoiceData>";
}

struct BadCase {
  const char* name;
  const char* generation;
  std::string document;
  const char* reason;  // a part of the error message
};

// Each case must throw DocumentError with the reason in its message. Entities with internal
// expansion or a SYSTEM source fail at parsing, while an undeclared entity fails later, at
// reading. 400000 lines trip the object limit before the 500000-node limit does. The 100 MiB text
// is never closed, yet it must fail for size.
TEST(DocumentBadInput, FailsWithTheReason) {
  const BadCase cases[] = {
      {"unknown generation", "4.0", kInvoiceOpen + "</InvoiceData>", "names no interface generation"},
      {"generation with blanks", " 3.0", kInvoiceOpen + "</InvoiceData>", "names no interface generation"},
      {"not XML", "3.0", "invoice", "cannot be parsed"},
      {"unclosed root", "3.0", kInvoiceOpen + "<invoiceNumber>1</invoiceNumber>", "does not read"},
      {"entity expansion", "3.0",
       R"(<!DOCTYPE InvoiceData [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">]>)" +
           kInvoiceOpen + "<invoiceNumber>&b;</invoiceNumber></InvoiceData>",
       "cannot be parsed"},
      {"external entity", "3.0",
       R"(<!DOCTYPE InvoiceData [<!ENTITY x SYSTEM "file:///etc/passwd">]>)" + kInvoiceOpen +
           "<invoiceNumber>&x;</invoiceNumber></InvoiceData>",
       "cannot be parsed"},
      {"undeclared entity", "3.0", kInvoiceOpen + "<invoiceNumber>&x;</invoiceNumber></InvoiceData>", "does not read"},
      {"message, not document", "3.0", R"(<ManageInvoiceRequest xmlns="http://schemas.nav.gov.hu/OSA/3.0/api"/>)",
       "is no document root of API 3.0"},
      {"other generation's namespace", "2.0", kInvoiceOpen + "</InvoiceData>", "is no document root of API 2.0"},
      {"API 1.x has no InvoiceData", "1.1", R"(<InvoiceData xmlns="http://schemas.nav.gov.hu/OSA/1.0/data"/>)",
       "is no document root of API 1.1"},
      {"deep nesting", "3.0", Nested(100000), "deeper than 64 levels"},
      {"bad date", "3.0", kInvoiceOpen + "<invoiceIssueDate>tegnap</invoiceIssueDate></InvoiceData>", "does not read"},
      {"bad enumeration text", "2.0",
       R"(<InvoiceAnnulment xmlns="http://schemas.nav.gov.hu/OSA/2.0/annul"><annulmentCode>erratic_data</annulmentCode></InvoiceAnnulment>)",
       "does not read"},
      {"invalid UTF-8", "3.0", kInvoiceOpen + "<invoiceNumber>\xC3\x28</invoiceNumber></InvoiceData>", "does not read"},
      {"an object for every seven bytes", "3.0", EmptyLines(400000), "more objects than"},
      {"more nodes than any document has", "3.0", EmptyLines(500000), "more than 500000 nodes"},
      {"100 MB of text", "3.0", kInvoiceOpen + "<invoiceNumber>" + std::string(100u << 20, 'x'), "larger than"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // Any return counts as a failure. The first 200 characters of the output show what was
      // produced.
      const std::string written = Rewritten(c.generation, c.document);
      ADD_FAILURE() << "rewritten as " << written.substr(0, 200);
    } catch (const DocumentError& error) {
      // Only a substring is required. The whole message is printed when it does not match.
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace kelvo::test
