// ParseXmlDocument, the same on every platform: the element tree is built
// from the events the platform's parser reports to ParseXmlContent.
#include "platform/XmlTree.h"

namespace kelvo::platform {
namespace {

// Builds the element tree of ParseXmlDocument.
class TreeBuilder : public XmlContentHandler {
 public:
  // Leaves root_ empty, so it is meant for one call after the parse. A null result means
  // StartElement never ran.
  std::unique_ptr<XmlElement> TakeRoot() { return std::move(root_); }

  void StartElement(std::string_view prefix, std::string_view localName, std::string_view namespaceUri,
                    std::span<const XmlNamespaceView> declarations,
                    std::span<const XmlAttributeView> attributes) override {
    // Every view is copied into owned strings, because the views are valid only during this call.
    auto element = std::make_unique<XmlElement>();
    element->prefix = prefix;
    element->localName = localName;
    element->namespaceUri = namespaceUri;
    element->namespaceDeclarations.reserve(declarations.size());
    for (const auto& d : declarations) element->namespaceDeclarations.push_back({std::string(d.prefix), std::string(d.uri)});
    element->attributes.reserve(attributes.size());
    for (const auto& a : attributes) {
      element->attributes.push_back(
          {std::string(a.prefix), std::string(a.localName), std::string(a.namespaceUri), std::string(a.value)});
    }
    // The pointer stays valid after the move, because the element lives on the heap, owned by
    // root_ or by its parent's children. stack_ holds the open elements, innermost last.
    XmlElement* raw = element.get();
    if (stack_.empty()) {
      root_ = std::move(element);
    } else {
      stack_.back()->children.emplace_back(std::move(element));
    }
    stack_.push_back(raw);
  }

  void EndElement() override { stack_.pop_back(); }

  void Characters(std::string_view chars, std::size_t runLength) override {
    auto& children = stack_.back()->children;
    // Consecutive pieces merge into one XmlText, while a piece after a child element, comment or
    // CDATA starts a new node.
    if (children.empty() || !std::holds_alternative<XmlText>(children.back())) children.emplace_back(XmlText{});
    std::string& text = std::get<XmlText>(children.back()).text;
    // Reserves for the whole run once the buffer is short. A 10,000-byte run arriving in
    // 1,000-byte pieces reserves once instead of growing per piece.
    if (text.capacity() - text.size() < chars.size()) text.reserve(text.size() + runLength);
    text.append(chars);
  }

  void CData(std::string_view chars) override {
    auto& children = stack_.back()->children;
    // Adjacent CDATA pieces merge the same way, without the reservation hint.
    if (children.empty() || !std::holds_alternative<XmlCData>(children.back())) children.emplace_back(XmlCData{});
    std::get<XmlCData>(children.back()).text.append(chars);
  }

  void Comment(std::string_view text) override { stack_.back()->children.emplace_back(XmlComment{std::string(text)}); }

  void ProcessingInstruction(std::string_view target, std::string_view data) override {
    stack_.back()->children.emplace_back(XmlProcessingInstruction{std::string(target), std::string(data)});
  }

 private:
  std::unique_ptr<XmlElement> root_;
  std::vector<XmlElement*> stack_;
};

}  // namespace

std::unique_ptr<XmlElement> ParseXmlDocument(std::string_view text, const XmlParseLimits& limits) {
  TreeBuilder builder;
  ParseXmlContent(text, builder, limits);
  auto root = builder.TakeRoot();
  // A text in which the parser reported no element ends here as an error.
  if (!root) throw XmlParseError("the XML document has no root element");
  return root;
}

}  // namespace kelvo::platform
