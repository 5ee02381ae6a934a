#pragma once
// The bounds every XML text is held to before a parser sees it. Parsers spend
// time quadratic in the attributes and namespace declarations of one element
// and build a node per element, so a hostile answer of a few megabytes could
// hold a call for minutes or take gigabytes. One walk over the markup, shared
// by every platform's parser adapter, counts what the parser would build and
// refuses the text, naming the bound, before any of that is spent.
//
// The walk follows the markup exactly as an XML parser does: comments, CDATA
// sections and processing instructions end at their own closing sequence,
// attribute values at their closing quote (a '>' or '/' inside them is
// content), and end tags must be well-formed. Markup that does not follow the
// syntax is refused as not well-formed, since a parser would refuse it too
// but might first spend its time on what follows.
#include <cstddef>
#include <string_view>

#include "platform/XmlTree.h"

namespace kelvo::platform {

// What the markup of a text holds.
struct XmlMarkupCounts {
  std::size_t elements = 0;
  std::size_t attributes = 0;             // namespace declarations not included
  std::size_t namespaceDeclarations = 0;  // xmlns attributes as written
  // Comments, processing instructions and CDATA sections (the XML
  // declaration is none of them).
  std::size_t otherNodes = 0;
  std::size_t deepestNesting = 0;
  std::size_t mostAttributes = 0;  // on one element
  std::size_t mostNamespaceDeclarations = 0;
  std::size_t mostNamespaceDeclarationsInScope = 0;
};

// Walks the markup of `text`, which must be UTF-8 or another encoding in
// which every markup character is the ASCII byte (UTF-16 and UTF-32 texts
// are refused: decode them first). Throws XmlLimitError naming the bound a
// text exceeds, and XmlParseError for markup that is not well-formed.
XmlMarkupCounts CheckXmlMarkupBounds(std::string_view text, const XmlParseLimits& limits);

}  // namespace kelvo::platform
