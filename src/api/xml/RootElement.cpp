/*
 * Reads only the root element's name by running the content parser with a handler that stores the
 * first start tag's local name and namespace, then throws a private marker to stop the parse at
 * once. The marker is caught and the stored name returned. A parse that ends normally without it
 * means no start tag was seen, and parser errors thrown before the root pass straight through.
 */
#include "api/xml/RootElement.h"

#include "platform/XmlTree.h"

namespace kelvo::api::xml {
namespace {

// Thrown by the handler to stop the parse once the root's start tag is read.
struct RootFound {};

class RootNameHandler : public platform::XmlContentHandler {
 public:
  explicit RootNameHandler(RootElementName& name) : name_(name) {}

  void StartElement(std::string_view, std::string_view localName, std::string_view namespaceUri,
                    std::span<const platform::XmlNamespaceView>, std::span<const platform::XmlAttributeView>) override {
    name_.localName = localName;
    name_.namespaceUri = namespaceUri;
    // Throwing stops ParseXmlContent before it reads on, so faults after the root's start tag are
    // never reported.
    throw RootFound{};
  }
  void EndElement() override {}
  void Characters(std::string_view, std::size_t) override {}
  void CData(std::string_view) override {}

 private:
  RootElementName& name_;
};

}  // namespace

RootElementName ReadRootElementName(std::string_view text) {
  RootElementName name;
  RootNameHandler handler(name);
  try {
    platform::ParseXmlContent(text, handler);
  } catch (const RootFound&) {
    return name;
  }
  throw platform::XmlParseError("the document has no root element");
}

}  // namespace kelvo::api::xml
