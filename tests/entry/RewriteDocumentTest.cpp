// KelvoRewriteDocument as a host calls it: a new string with the document in
// the library's text form, or null with the reason for the calling thread.
#include <gtest/gtest.h>

#include "entry/EntryLibrary.h"

namespace {

using kelvo::test::LastError;
using kelvo::test::Library;
using kelvo::test::Take;

constexpr const char* kAnnulment =
    "<InvoiceAnnulment xmlns=\"http://schemas.nav.gov.hu/OSA/3.0/annul\">"
    "<annulmentReference>KV-1</annulmentReference><annulmentTimestamp>2021-03-04T05:06:07.000Z</annulmentTimestamp>"
    "<annulmentCode>ERRATIC_DATA</annulmentCode><extra>dropped</extra></InvoiceAnnulment>";

// Expected output: each child on its own line indented by two spaces, CRLF line ends with none
// after the root, the ".000" fraction dropped from the timestamp, and the <extra> element gone.
TEST(RewriteDocumentExport, ReturnsTheDocumentInTheLibrarysTextForm) {
  const auto& library = Library();
  const auto written = Take(library, library.KelvoRewriteDocument("3.0", kAnnulment));
  ASSERT_TRUE(written.has_value()) << LastError(library).value_or("");
  EXPECT_EQ(*written,
            "<InvoiceAnnulment xmlns=\"http://schemas.nav.gov.hu/OSA/3.0/annul\">\r\n"
            "  <annulmentReference>KV-1</annulmentReference>\r\n"
            "  <annulmentTimestamp>2021-03-04T05:06:07Z</annulmentTimestamp>\r\n"
            "  <annulmentCode>ERRATIC_DATA</annulmentCode>\r\n"
            "</InvoiceAnnulment>");
  // A call that returns a string leaves no last error behind for the calling thread.
  EXPECT_FALSE(LastError(library).has_value());
}

TEST(RewriteDocumentExport, RefusesWhatItCannotReadWithTheReason) {
  const auto& library = Library();
  struct Case {
    const char* generation;
    const char* document;
    const char* reason;
  };
  // Reasons are matched as substrings of the last error. "3.1" names no generation the library
  // knows, while "2.0" is known but has no annulment root, and the \xFF byte in the body is what
  // makes the text invalid UTF-8.
  const Case cases[] = {
      {nullptr, kAnnulment, "generation is missing"},
      {"3.0", nullptr, "documentXml is missing"},
      {"3.1", kAnnulment, "names no interface generation"},
      {"3.0", "<InvoiceAnnulment xmlns=\"http://schemas.nav.gov.hu/OSA/3.0/annul\">\xFF</InvoiceAnnulment>",
       "documentXml is not valid UTF-8"},
      {"2.0", kAnnulment, "no document root of API 2.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    // Take turns the returned string into an optional, so nullopt here means the export returned
    // null.
    EXPECT_FALSE(Take(library, library.KelvoRewriteDocument(c.generation, c.document)).has_value());
    EXPECT_NE(LastError(library).value_or("").find(c.reason), std::string::npos) << LastError(library).value_or("");
  }
}

}  // namespace
