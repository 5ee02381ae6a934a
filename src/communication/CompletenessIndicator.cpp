#include "communication/CompletenessIndicator.h"

#include <string>

#include "api/xml/values/PlainText.h"
#include "platform/XmlTree.h"

namespace kelvo::Communication::Common {

namespace {

constexpr std::string_view kIndicator = "completenessIndicator";
// Enough for a boolean with any sane white space around it.
constexpr std::size_t kMaxIndicatorText = 4096;

// Thrown by the reader to stop the parse once it knows the answer.
struct Answered {};

class IndicatorReader : public platform::XmlContentHandler {
 public:
  explicit IndicatorReader(std::string_view dataNamespace) : dataNamespace_(dataNamespace) {}

  void StartElement(std::string_view, std::string_view localName, std::string_view namespaceUri,
                    std::span<const platform::XmlNamespaceView>,
                    std::span<const platform::XmlAttributeView>) override {
    ++depth_;
    const bool ours = namespaceUri == dataNamespace_;
    if (depth_ == 1 && !(ours && localName == "InvoiceData")) throw Answered{};
    if (depth_ == 2) {
      if (ours && localName == kIndicator) {
        inIndicator_ = true;
      } else if (localName == "invoiceMain") {
        throw Answered{};  // the indicator comes before the main part
      }
    }
  }
  void EndElement() override {
    if (inIndicator_ && depth_ == 2) {
      const std::string_view value = api::xml::TrimWhiteSpace(text_);
      declared_ = value == "true" || value == "1";
      throw Answered{};
    }
    --depth_;
  }
  void Characters(std::string_view text, std::size_t) override {
    if (inIndicator_ && text_.size() < kMaxIndicatorText) text_.append(text.substr(0, kMaxIndicatorText));
  }
  void CData(std::string_view text) override { Characters(text, text.size()); }

  bool Declared() const { return declared_; }

 private:
  std::string_view dataNamespace_;
  int depth_ = 0;
  bool inIndicator_ = false;
  std::string text_;
  bool declared_ = false;
};

}  // namespace

bool DeclaresItselfTheElectronicInvoice(std::string_view document, std::string_view dataNamespace) {
  // Most invoices carry no indicator: they are not parsed at all.
  if (document.find(kIndicator) == std::string_view::npos) return false;
  IndicatorReader reader(dataNamespace);
  try {
    platform::ParseXmlContent(document, reader);
  } catch (const Answered&) {
  } catch (const std::exception&) {
    return false;
  }
  return reader.Declared();
}

}  // namespace kelvo::Communication::Common
