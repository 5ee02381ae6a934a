// The walk over the markup that holds every XML text to its bounds before a
// parser sees it: it counts what a parser builds, exactly, whatever hides in
// comments, CDATA sections, processing instructions and attribute values.
#include <gtest/gtest.h>

#include <string>

#include "platform/XmlMarkupBounds.h"
#include "support/HostileText.h"

namespace kelvo::platform {
namespace {

using test::NumberedAttributes;
using test::Repeated;

// The expected counts for one text. Comments, CDATA sections and processing instructions count as
// otherNodes; attribute and declaration counts are the most found on any one element.
struct Counted {
  const char* name;
  std::string text;
  std::size_t elements, otherNodes, deepest, attributes, declarations;
};

TEST(XmlMarkupBounds, CountsWhatAParserBuildsAndNothingThatHidesInMarkup) {
  // In "plain", r and b:c give 2 elements at depth 2. xmlns and xmlns:b count as 2 declarations,
  // leaving a as r's 1 attribute, and the XML declaration is no node. In "nesting", a, b, c, b, c,
  // d give 6 elements and a, b, c, d give depth 4.
  const Counted cases[] = {
      {"plain", "<?xml version=\"1.0\"?><r xmlns=\"urn:a\" xmlns:b=\"urn:b\" a=\"1\"><b:c x='2'/></r>", 2, 0, 2, 1, 2},
      {"comment", "<r><!-- <a x='1' y='2'> </a> <b/> --></r>", 1, 1, 1, 0, 0},
      {"CDATA", "<r><![CDATA[<a x='1'><b/></a> ]] > ]]></r>", 1, 1, 1, 0, 0},
      {"processing instruction", "<?pi <a x='1'/> > ?><r><?x a='>'?></r>", 1, 2, 1, 0, 0},
      {"values with > and /", "<r a='/>' b=\"/r> x/\" c='-->?>]]>'><s d=\"/\"/></r>", 2, 0, 2, 3, 0},
      {"quotes of the other kind", "<r a=\"it's\" b='say \"x\"'/>", 1, 0, 1, 2, 0},
      {"white space everywhere", "<r\r\n a\t=\n'1' xmlns:p = \"u\"\n></r\n>", 1, 0, 1, 1, 1},
      {"text with > and entities", "<r>a > b &amp; c &lt;d/&gt;</r>", 1, 0, 1, 0, 0},
      {"byte-order mark and declaration", "\xEF\xBB\xBF<?xml version='1.0'?><r/>", 1, 0, 1, 0, 0},
      {"nesting", "<a><b><c/></b><b><c><d/></c></b></a>", 6, 0, 4, 0, 0},
  };
  for (const Counted& c : cases) {
    SCOPED_TRACE(c.name);
    // Empty braces mean the default limits, which these short texts stay within.
    const XmlMarkupCounts counts = CheckXmlMarkupBounds(c.text, {});
    EXPECT_EQ(counts.elements, c.elements);
    EXPECT_EQ(counts.otherNodes, c.otherNodes);
    EXPECT_EQ(counts.deepestNesting, c.deepest);
    EXPECT_EQ(counts.mostAttributes, c.attributes);
    EXPECT_EQ(counts.mostNamespaceDeclarations, c.declarations);
  }
}

struct Bound {
  const char* name;
  std::string atTheBound;
  std::string beyond;
  const char* message;
};

// Each bound holds a text at it and refuses one beyond it, naming the bound.
TEST(XmlMarkupBounds, RefusesTextsBeyondEachBoundNamingIt) {
  // Small bounds keep the texts at and just beyond each bound short.
  XmlParseLimits limits;
  limits.maxNodes = 100;
  limits.maxDepth = 10;
  limits.maxAttributesPerElement = 5;
  limits.maxNamespaceDeclarationsPerElement = 4;
  limits.maxNamespaceDeclarationsInScope = 6;
  limits.maxDocumentBytes = 2000;
  const std::string p3 = NumberedAttributes("xmlns:p", 3);
  const std::string q3 = NumberedAttributes("xmlns:q", 3);
  // The nodes case: r, its attribute, 49 elements and 49 comments make 100. The case beyond has r,
  // a declaration, 49 elements, 49 processing instructions and one CDATA section, which make 101.
  // The size case: 3 + 1993 + 4 = 2000 bytes, against 2001. A default xmlns counts as a
  // declaration, so 4 prefixed ones plus it make 5. Three declarations on r plus three on s make 6
  // in scope, and t's default xmlns makes 7.
  const Bound bounds[] = {
      {"attributes", "<r" + NumberedAttributes("a", 5) + "/>", "<r" + NumberedAttributes("a", 6) + "/>",
       "more than 5 attributes"},
      {"namespace declarations", "<r" + NumberedAttributes("xmlns:p", 4) + "/>",
       "<r xmlns=\"u\"" + NumberedAttributes("xmlns:p", 4) + "/>", "more than 4 namespace declarations"},
      {"namespace declarations in scope", "<r" + p3 + "><s" + q3 + "/><s" + q3 + "/></r>",
       "<r" + p3 + "><s" + q3 + "><t xmlns='u'/></s></r>", "more than 6 namespace declarations are in scope"},
      {"nodes", "<r a='1'>" + Repeated("<a/>", 49) + Repeated("<!---->", 49) + "</r>",
       "<r xmlns='u'>" + Repeated("<a/>", 49) + Repeated("<?p?>", 49) + "<![CDATA[]]></r>",
       "more than 100 nodes (elements, attributes, namespace declarations, comments"},
      {"depth", Repeated("<a>", 10) + Repeated("</a>", 10), Repeated("<a>", 11) + Repeated("</a>", 11),
       "deeper than 10 levels"},
      {"size", "<r>" + std::string(1993, 'x') + "</r>", "<r>" + std::string(1994, 'x') + "</r>", "too large"},
  };
  for (const Bound& bound : bounds) {
    SCOPED_TRACE(bound.name);
    EXPECT_NO_THROW(CheckXmlMarkupBounds(bound.atTheBound, limits));
    try {
      CheckXmlMarkupBounds(bound.beyond, limits);
      // ADD_FAILURE, not FAIL, so the loop goes on to the next bound. Only XmlLimitError is
      // caught; any other exception leaves the test.
      ADD_FAILURE() << "accepted";
    } catch (const XmlLimitError& error) {
      EXPECT_NE(std::string(error.what()).find(bound.message), std::string::npos) << error.what();
    }
  }
  // The parser is held to the same bounds.
  EXPECT_THROW(ParseXmlDocument("<r" + NumberedAttributes("a", 6) + "/>", limits), XmlLimitError);
}

TEST(XmlMarkupBounds, RefusesMarkupAParserWouldStumbleOver) {
  const char* texts[] = {
      "<r><!-- open </r>", "<r><![CDATA[ open </r>", "<r><?pi open </r>", "<!DOCTYPE r><r/>",
      "<r></r x>", "<r></ r>", "</r>", "<r a='1' b></r>", "<r a=1/>", "<r a='1/>", "<r a='<'/>",
      "<r/><s/>", "< r/>", "<r", "<r /x>",
      "\xFF\xFE<\0r\0/\0>\0",  // UTF-16 is decoded first
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    // The UTF-16 text contains NUL bytes, so the traits length stops after FF FE '<' at 3 bytes.
    // Adding 7 restores all 10: two bytes of mark and four 2-byte characters.
    EXPECT_THROW(CheckXmlMarkupBounds(std::string_view(text, std::char_traits<char>::length(text) +
                                                                    (text[0] == '\xFF' ? 7 : 0)),
                                      {}),
                 XmlParseError);
  }
}

}  // namespace
}  // namespace kelvo::platform
