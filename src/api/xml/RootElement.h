#pragma once
// The name and namespace of a document's root element, found without reading
// the rest of the document: for choosing the class to read a document as.
#include <string>
#include <string_view>

namespace kelvo::api::xml {

struct RootElementName {
  std::string localName;
  std::string namespaceUri;  // "" for no namespace
};

// Parses `text` up to its root element's start tag, with the parser's usual
// hardening (no DOCTYPE, no entities, no network). Throws
// platform::XmlParseError when the text is no XML up to there.
RootElementName ReadRootElementName(std::string_view text);

}  // namespace kelvo::api::xml
