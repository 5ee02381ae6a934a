// The XmlLite adapter: what the message reader relies on, the bounds and
// their texts shared with the other platforms, and where wine's XmlLite
// differs from Windows'.
#include <gtest/gtest.h>

#include <string>

#include "api/xml/values/TextDecoding.h"
#include "platform/XmlTree.h"
#include "windows/WineDetection.h"

namespace kelvo::platform {
namespace {

// Only the element's direct text children are joined; text inside child elements is skipped, so
// the root's text below is just "tail".
std::string TextOf(const XmlElement& element) {
  std::string text;
  for (const XmlNode& child : element.children) {
    if (const auto* piece = std::get_if<XmlText>(&child)) text += piece->text;
  }
  return text;
}

// Returns the first element child and throws when there is none, which fails the test instead of
// reading through a null pointer.
const XmlElement& FirstChild(const XmlElement& element) {
  for (const XmlNode& child : element.children) {
    if (const auto* found = std::get_if<std::unique_ptr<XmlElement>>(&child)) return **found;
  }
  throw std::runtime_error("no child element");
}

// Returns the refusal's message, or "parsed" when the document was accepted, so an unexpected
// success shows up plainly in the failed comparison.
std::string RefusalOf(const std::string& document, const XmlParseLimits& limits = {}) {
  try {
    ParseXmlDocument(document, limits);
  } catch (const XmlParseError& error) {
    return error.what();
  }
  return "parsed";
}

TEST(XmlLite, ReadsNamespacesDeclarationsAttributesAndEmptyElements) {
  const auto root = ParseXmlDocument(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<a:r xmlns:a=\"urn:a\" xmlns=\"urn:d\" a:x=\"1 &amp; 2\" y=\"&#233;\"><b>t\xC3\xA9xt &lt;</b><c/>tail</a:r>");
  EXPECT_EQ(root->prefix, "a");
  EXPECT_EQ(root->localName, "r");
  EXPECT_EQ(root->namespaceUri, "urn:a");
  // Namespace declarations are kept apart from attributes and in document order, so there are two
  // of each.
  ASSERT_EQ(root->namespaceDeclarations.size(), 2u);
  EXPECT_EQ(root->namespaceDeclarations[0].prefix, "a");
  EXPECT_EQ(root->namespaceDeclarations[1].prefix, "");
  EXPECT_EQ(root->namespaceDeclarations[1].uri, "urn:d");
  ASSERT_EQ(root->attributes.size(), 2u);
  // The prefixed attribute takes the URI of its prefix.
  EXPECT_EQ(root->attributes[0].namespaceUri, "urn:a");
  // An entity reference in an attribute value arrives already replaced.
  EXPECT_EQ(root->attributes[0].value, "1 & 2");
  // A numeric character reference comes back as its UTF-8 bytes.
  EXPECT_EQ(root->attributes[1].value, "\xC3\xA9");
  const XmlElement& b = FirstChild(*root);
  // The unprefixed child falls under the default namespace declared on the root.
  EXPECT_EQ(b.namespaceUri, "urn:d");
  EXPECT_EQ(TextOf(b), "t\xC3\xA9xt <");
  EXPECT_EQ(TextOf(*root), "tail");
  EXPECT_EQ(root->children.size(), 3u) << "b, the empty c, and the tail";
}

// UTF-16 text is decoded first (api/xml/values/TextDecoding.h), as on every
// platform: the bounds are checked over ASCII-compatible text.
TEST(XmlLite, LineEndsOfTheTextAreNormalisedAndUtf16IsReadOnceDecoded) {
  // CRLF and a lone CR both become a single LF.
  EXPECT_EQ(TextOf(*ParseXmlDocument("<r>a\r\nb\rc</r>")), "a\nb\nc");
  const std::string utf16("\xFF\xFE<\0r\0>\0\x51\x01<\0/\0r\0>\0", 18);  // "<r>ő</r>" in UTF-16LE
  // Raw UTF-16 is refused, with a message that names the encoding.
  EXPECT_NE(RefusalOf(utf16).find("UTF-16"), std::string::npos);
  XmlParseLimits decoded;
  // With textIsUtf8 set, the text returned by DecodeResponseText is accepted, and the character
  // arrives as two UTF-8 bytes.
  decoded.textIsUtf8 = true;
  EXPECT_EQ(TextOf(*ParseXmlDocument(api::xml::DecodeResponseText(utf16), decoded)), "\xC5\x91");
}

TEST(XmlLite, BoundsAndRefusalsSayWhatTheOtherPlatformsSay) {
  XmlParseLimits shallow;
  shallow.maxDepth = 3;
  // Four nested elements exceed a limit of 3, and the message gives the line where this happens.
  EXPECT_EQ(RefusalOf("<a><b><c><d/></c></b></a>", shallow),
            "XML is not accepted: the document nests elements deeper than 3 levels (line 1)");
  XmlParseLimits small;
  small.maxDocumentBytes = 8;
  // "<a>123456</a>" is 3 + 6 + 4 = 13 bytes, over the bound of 8.
  EXPECT_EQ(RefusalOf("<a>123456</a>", small), "the XML document is too large (13 bytes, at most 8 accepted)");
  EXPECT_EQ(RefusalOf(""), "the XML document is empty");
  // A DOCTYPE is refused outright, so the entity it declares is never expanded.
  EXPECT_EQ(RefusalOf("<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>"),
            "XML is not accepted: a document type declaration (DOCTYPE) is not accepted");
  // The parser's own wording for a tag mismatch is passed through in the message.
  EXPECT_NE(RefusalOf("<a><b></a>").find("Opening and ending tag mismatch"), std::string::npos);
  // Each truncated document must be refused as not well-formed.
  for (const std::string cut : {"<a>", "<a><b>text", "<a x=\"1"}) {
    EXPECT_NE(RefusalOf(cut).find("XML is not well-formed"), std::string::npos) << cut;
  }
}

TEST(XmlLite, CharacterReferencesForWhiteSpaceOnWindowsAndOnWine) {
  // The references stand for carriage return, tab and line feed, which must survive the line-end
  // normalisation shown above.
  const std::string text = TextOf(*ParseXmlDocument("<r>a&#13;b&#9;c&#10;d</r>"));
  if (kelvo::test::windows::RunningUnderWine()) {
    // wine's XmlLite turns them into spaces; the portable tests that depend
    // on them run on Linux and Windows only.
    EXPECT_EQ(text, "a b c d");
  } else {
    EXPECT_EQ(text, "a\rb\tc\nd");
  }
}

}  // namespace
}  // namespace kelvo::platform
