// The pretty-printer of answer bodies.
#include <gtest/gtest.h>

#include "api/xml/PrettyPrinter.h"
#include "support/CrLfText.h"

namespace kelvo::api::xml {
namespace {

using test::JoinCrLf;

// The declaration, the comment and the processing instruction before the root, and the comment
// after it, are all missing from the expected text. Namespace declarations and prefixes come out
// as given, and a comment inside the root keeps a line of its own.
TEST(PrettyPrinter, KeepsPrefixesAndDeclarationsAndDropsWhatLiesOutsideTheRoot) {
  const std::string body =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<!-- served by -->\n<?pi x?>"
      "<ns2:GeneralErrorResponse xmlns=\"http://schemas.nav.gov.hu/NTCA/1.0/common\" "
      "xmlns:ns2=\"http://schemas.nav.gov.hu/OSA/3.0/api\">\n\t<header>\n\t\t<requestId>R1</requestId>\n"
      "\t\t<timestamp>2024-01-01T00:00:00.000Z</timestamp>\n\t</header>\n"
      "\t<result><funcCode>ERROR</funcCode><message>a &lt; b &amp; c</message><notifications/></result>\n"
      "<ns2:software><!-- inner --><ns2:softwareId a=\"x&quot;y\">S</ns2:softwareId>  </ns2:software>"
      "</ns2:GeneralErrorResponse>\n<!-- trailing -->\n";
  // The expected text is lines joined with CRLF, indented two spaces per depth, with no line break
  // after the root. The tabs and newlines between elements in the input are gone, and an empty
  // element is written with a space before "/>".
  EXPECT_EQ(PrettyPrint(body),
            JoinCrLf({"<ns2:GeneralErrorResponse xmlns=\"http://schemas.nav.gov.hu/NTCA/1.0/common\" "
                   "xmlns:ns2=\"http://schemas.nav.gov.hu/OSA/3.0/api\">",
                   "  <header>", "    <requestId>R1</requestId>",
                   "    <timestamp>2024-01-01T00:00:00.000Z</timestamp>", "  </header>", "  <result>",
                   "    <funcCode>ERROR</funcCode>", "    <message>a &lt; b &amp; c</message>",
                   "    <notifications />", "  </result>", "  <ns2:software>", "    <!-- inner -->",
                   "    <ns2:softwareId a=\"x&quot;y\">S</ns2:softwareId>", "  </ns2:software>",
                   "</ns2:GeneralErrorResponse>"}));
}

TEST(PrettyPrinter, WritesTextAndMixedContentAsItIs) {
  // Text-only and mixed content stays on one line exactly as received, even the all-blank text of
  // b. CDATA stays a section, and the carriage-return reference comes back in its hex form &#xD;.
  EXPECT_EQ(PrettyPrint("<r><a>  two  spaces </a><b>   </b><m>text <i>inner <x/></i> tail</m>"
                        "<c><![CDATA[<raw>]]></c><cr>line&#13;\nnext</cr></r>"),
            JoinCrLf({"<r>", "  <a>  two  spaces </a>", "  <b>   </b>", "  <m>text <i>inner <x /></i> tail</m>",
                   "  <c><![CDATA[<raw>]]></c>", "  <cr>line&#xD;\nnext</cr>", "</r>"}));
  // A lone root that is empty gives one line with no CRLF at all.
  EXPECT_EQ(PrettyPrint("<only/>"), "<only />");
}

// Found by fuzzing: a reference in a namespace URI was written back doubled.
TEST(PrettyPrinter, ItsOwnTextIsAFixedPoint) {
  // The &amp; in the namespace URI must be written once, not escaped again.
  const std::string once = PrettyPrint("<r xmlns:c=\"urn:x&amp;/y\"><c:a>1</c:a></r>");
  EXPECT_EQ(once, JoinCrLf({"<r xmlns:c=\"urn:x&amp;/y\">", "  <c:a>1</c:a>", "</r>"}));
  // Printing the printed text again must change nothing.
  EXPECT_EQ(PrettyPrint(once), once);
}

TEST(PrettyPrinter, FailsOnTextThatIsNotXml) {
  // Mismatched tags and an empty body both throw the parse error rather than return text.
  EXPECT_THROW(PrettyPrint("<html><body>Bad gateway</html>"), platform::XmlParseError);
  EXPECT_THROW(PrettyPrint(""), platform::XmlParseError);
}

}  // namespace
}  // namespace kelvo::api::xml
