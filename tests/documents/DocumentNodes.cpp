/*
 * Parses a document, flattens its elements into DocumentNode records and prints them, so tests can
 * compare an original with what the library's rewrite makes of it; Rewritten only forwards to that
 * rewrite.
 */
#include "documents/DocumentNodes.h"

#include "api/documents/DocumentRewrite.h"
#include "api/xml/Namespaces.h"
#include "platform/XmlTree.h"
#include "support/XmlTreeWalk.h"

namespace kelvo::test {
namespace {

// Pre-order walk: each element is pushed before its children, so the vector follows document order
// and a node's first child, if any, comes right after it.
void Collect(const platform::XmlElement& element, std::vector<DocumentNode>& out) {
  DocumentNode node{element.namespaceUri, element.localName, "", ""};
  for (const auto& attribute : element.attributes) {
    if (attribute.namespaceUri == api::xml::ns::XmlSchemaInstance && attribute.localName == "type") {
      // The prefix is the writer's choice; the type's local name is not.
      const auto colon = attribute.value.find(':');
      // A value "p:T" keeps "T"; a value without a colon is kept whole.
      node.xsiType = colon == std::string::npos ? attribute.value : attribute.value.substr(colon + 1);
    }
  }
  const auto children = ChildElements(element);
  // Text is kept only for leaves, so indentation inside a parent never affects a comparison.
  if (children.empty()) node.text = TextOf(element);
  out.push_back(std::move(node));
  for (const auto* child : children) Collect(*child, out);
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const DocumentNode& node) {
  out << "{" << node.namespaceUri << "}" << node.localName;
  if (!node.xsiType.empty()) out << " xsi:type=" << node.xsiType;
  if (!node.text.empty()) out << " \"" << node.text << "\"";
  return out;
}

std::vector<DocumentNode> DocumentNodesOf(std::string_view document) {
  std::vector<DocumentNode> nodes;
  Collect(*platform::ParseXmlDocument(document), nodes);
  return nodes;
}

std::string Rewritten(std::string_view generation, std::string_view document) {
  return api::documents::RewriteDocument(generation, document);
}

}  // namespace kelvo::test
