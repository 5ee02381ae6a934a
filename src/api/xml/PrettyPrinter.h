#pragma once
// Re-writes an answer body in the text form of the message writer (two-space
// indentation, CR LF, no declaration) while keeping its element names,
// prefixes and namespace declarations exactly as received. The XML
// declaration, comments and processing instructions outside the root, and
// white space between elements are dropped; comments and processing
// instructions inside the root stay, each on its own line. An element whose
// content mixes text and elements is written without added indentation, its
// text kept as it is. Answer bodies are decoded to text first
// (values/TextDecoding.h).
#include <string>
#include <string_view>

#include "platform/XmlTree.h"

namespace kelvo::api::xml {

// Parses UTF-8 text as one XML document and writes it again. Throws
// platform::XmlParseError for text that is not XML.
std::string PrettyPrint(std::string_view text);

// Writes an element tree in the text form.
std::string PrettyPrint(const platform::XmlElement& root);

}  // namespace kelvo::api::xml
