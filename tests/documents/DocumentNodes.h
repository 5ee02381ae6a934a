#pragma once
// What a document says, for comparing a document with its rewritten text:
// every element in document order with its namespace, name, xsi:type and,
// for an element without element children, its text.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::test {

struct DocumentNode {
  std::string namespaceUri;
  std::string localName;
  std::string xsiType;  // the attribute's value as written, "" when absent
  std::string text;     // of an element without element children
  bool operator==(const DocumentNode&) const = default;
};
std::ostream& operator<<(std::ostream& out, const DocumentNode& node);

std::vector<DocumentNode> DocumentNodesOf(std::string_view document);

// The rewritten form of `document` in `generation`, via the library's own
// document classes (throws what RewriteDocument throws).
std::string Rewritten(std::string_view generation, std::string_view document);

}  // namespace kelvo::test
