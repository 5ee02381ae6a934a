// How received bytes become text: a byte-order mark decides the encoding,
// and what does not decode becomes U+FFFD instead of failing the answer.
#include <gtest/gtest.h>

#include "api/xml/PrettyPrinter.h"
#include "api/xml/values/TextDecoding.h"

namespace kelvo::api::xml {
namespace {

// The UTF-8 bytes of U+FFFD, which each unit that does not decode becomes.
const std::string kReplacement = "\xEF\xBF\xBD";

// Builds UTF-16 input from ASCII text: a byte-order mark of the chosen order, then each character
// widened with a zero byte before it (big-endian) or after it (little-endian). Only ASCII
// characters give correct code units this way.
std::string Utf16(std::string_view ascii, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : ascii) {
    if (bigEndian) out += '\0';
    out += c;
    if (!bigEndian) out += '\0';
  }
  return out;
}

TEST(DecodeResponseText, LetsAByteOrderMarkDecideTheEncoding) {
  const std::string text = "<r>\xC3\xA1\xF0\x9F\x98\x80</r>";  // a-acute, an emoji (surrogate pair in UTF-16)
  // The length is given because the literals hold zero bytes, which would end a plain C string: 2
  // mark bytes plus 10 code units of 2 bytes (3 for "<r>", 1 for the accented letter, 2 for the
  // surrogate pair, 4 for "</r>").
  const std::string utf16le("\xFF\xFE<\0r\0>\0\xE1\0\x3D\xD8\x00\xDE<\0/\0r\0>\0", 22);
  const std::string utf16be("\xFE\xFF\0<\0r\0>\0\xE1\xD8\x3D\xDE\x00\0<\0/\0r\0>", 22);
  EXPECT_EQ(DecodeResponseText(text), text);
  // A UTF-8 mark is dropped, leaving the same text as without it.
  EXPECT_EQ(DecodeResponseText("\xEF\xBB\xBF" + text), text);
  EXPECT_EQ(DecodeResponseText(utf16le), text);
  EXPECT_EQ(DecodeResponseText(utf16be), text);
  // The declaration of a decoded body no longer describes its bytes and is ignored.
  EXPECT_EQ(PrettyPrint(DecodeResponseText(Utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r/>", false))),
            "<r />");
}

struct Malformed {
  const char* name;
  std::string bytes;
  std::string text;
};

TEST(DecodeResponseText, ReplacesWhatDoesNotDecodeByteForByte) {
  // Replacement goes byte by byte, not sequence by sequence: a truncated two-byte tail gives two
  // replacements, and an encoded surrogate of three bytes gives three. A lone UTF-16 surrogate
  // gives one replacement per code unit, and an odd final byte gives one after the decoded "<".
  const Malformed cases[] = {
      {"Latin-2 byte", "<r>\xE1rv\xEDzt\xFBr\xF5</r>",
       "<r>" + kReplacement + "rv" + kReplacement + "zt" + kReplacement + "r" + kReplacement + "</r>"},
      {"stray continuation", "a\x80" "b", "a" + kReplacement + "b"},
      {"truncated at the end", "ab\xE2\x82", "ab" + kReplacement + kReplacement},
      {"overlong slash", "\xC0\xAF", kReplacement + kReplacement},
      {"encoded surrogate", "\xED\xA0\x80", kReplacement + kReplacement + kReplacement},
      {"after a UTF-8 mark", "\xEF\xBB\xBF\xFFx", kReplacement + "x"},
      {"UTF-16 lone high surrogate", std::string("\xFF\xFE\x3D\xD8" "a\0", 6), kReplacement + "a"},
      {"UTF-16 lone low surrogate", std::string("\xFE\xFF\xDC\x00\0a", 6), kReplacement + "a"},
      {"UTF-16 odd final byte", std::string("\xFF\xFE<\0r", 5), "<" + kReplacement},
  };
  for (const Malformed& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeResponseText(c.bytes), c.text);
  }
  // Well-formed UTF-8 passes through unchanged.
  EXPECT_EQ(ReplaceMalformedUtf8("well-formed \xC3\xA9"), "well-formed \xC3\xA9");
}

TEST(DecodeResponseText, AnAnswerWithAStrayByteStillReads) {
  // A decoded body with a replacement in it still pretty-prints, and the replacement keeps its
  // place in the text.
  EXPECT_EQ(PrettyPrint(DecodeResponseText("<r><m>hib\xE1s</m></r>")),
            "<r>\r\n  <m>hib" + kReplacement + "s</m>\r\n</r>");
}

}  // namespace
}  // namespace kelvo::api::xml
