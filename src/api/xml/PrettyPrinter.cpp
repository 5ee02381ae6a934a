/*
 * Re-indents a parsed XML element tree. Each element whose content is only elements, comments or
 * processing instructions has its children put on their own lines, with CRLF and two spaces per
 * level. An element holding text keeps all its content exactly as it is. Printer recurses through
 * Element and Node, keeps the original prefixes and declarations, re-escapes text and attribute
 * values, and copies CDATA, comments and processing instructions verbatim.
 */
#include "api/xml/PrettyPrinter.h"

#include "api/xml/XmlText.h"

namespace kelvo::api::xml {
namespace {

using platform::XmlElement;

// An empty text also counts as white space.
bool IsWhiteSpace(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

class Printer {
 public:
  explicit Printer(std::string& out) : out_(out) {}

  void Element(const XmlElement& element, std::size_t depth, bool indented) {
    out_ += '<';
    Name(element.prefix, element.localName);
    for (const auto& declaration : element.namespaceDeclarations) {
      out_ += declaration.prefix.empty() ? " xmlns" : " xmlns:";
      out_ += declaration.prefix;
      out_ += "=\"";
      AppendEscapedAttributeUnchecked(out_, declaration.uri);
      out_ += '"';
    }
    for (const auto& attribute : element.attributes) {
      out_ += ' ';
      Name(attribute.prefix, attribute.localName);
      out_ += "=\"";
      AppendEscapedAttributeUnchecked(out_, attribute.value);
      out_ += '"';
    }
    // Comments and processing instructions count as "other"; only non-white text or CDATA counts
    // as text.
    bool hasElements = false;
    bool hasText = false;
    bool hasOther = false;
    for (const auto& child : element.children) {
      if (std::holds_alternative<std::unique_ptr<XmlElement>>(child)) {
        hasElements = true;
      } else if (const auto* text = std::get_if<platform::XmlText>(&child)) {
        if (!IsWhiteSpace(text->text)) hasText = true;
      } else if (std::holds_alternative<platform::XmlCData>(child)) {
        hasText = true;
      } else {
        hasOther = true;
      }
    }
    // Text content (or mixed content) is written exactly; white space is only
    // "between elements" where the element holds no other text.
    const bool keepText = hasText || (!hasElements && !hasOther);
    // Children of a text-keeping element get indented=false, so nested elements inside mixed
    // content gain no white space that would change the text.
    const bool indentChildren = indented && !keepText;
    bool any = false;
    for (const auto& child : element.children) {
      if (!keepText && std::holds_alternative<platform::XmlText>(child)) continue;
      // Empty text nodes are skipped so that they cannot prevent the " />" form.
      if (const auto* text = std::get_if<platform::XmlText>(&child); text != nullptr && text->text.empty()) continue;
      if (!any) out_ += '>';
      any = true;
      if (indentChildren) NewLine(depth + 1);
      Node(child, depth + 1, indentChildren);
    }
    // Nothing written as content means the element closes itself.
    if (!any) {
      out_ += " />";
      return;
    }
    if (indentChildren) NewLine(depth);
    out_ += "</";
    Name(element.prefix, element.localName);
    out_ += '>';
  }

 private:
  void Node(const platform::XmlNode& node, std::size_t depth, bool indented) {
    if (const auto* element = std::get_if<std::unique_ptr<XmlElement>>(&node)) {
      Element(**element, depth, indented);
    } else if (const auto* text = std::get_if<platform::XmlText>(&node)) {
      AppendEscapedTextUnchecked(out_, text->text);
    } else if (const auto* cdata = std::get_if<platform::XmlCData>(&node)) {
      out_ += "<![CDATA[";
      out_ += cdata->text;
      out_ += "]]>";
    } else if (const auto* comment = std::get_if<platform::XmlComment>(&node)) {
      out_ += "<!--";
      out_ += comment->text;
      out_ += "-->";
    } else if (const auto* pi = std::get_if<platform::XmlProcessingInstruction>(&node)) {
      out_ += "<?";
      out_ += pi->target;
      if (!pi->data.empty()) {
        out_ += ' ';
        out_ += pi->data;
      }
      out_ += "?>";
    }
  }

  void Name(const std::string& prefix, const std::string& localName) {
    if (!prefix.empty()) {
      out_ += prefix;
      out_ += ':';
    }
    out_ += localName;
  }

  void NewLine(std::size_t depth) {
    out_ += "\r\n";
    out_.append(2 * depth, ' ');
  }

  std::string& out_;
};

}  // namespace

std::string PrettyPrint(const platform::XmlElement& root) {
  std::string out;
  Printer(out).Element(root, 0, true);
  return out;
}

std::string PrettyPrint(std::string_view text) {
  // The text is parsed as UTF-8; parse failures come from ParseXmlDocument and propagate to the
  // caller.
  platform::XmlParseLimits limits;
  limits.textIsUtf8 = true;
  const auto root = platform::ParseXmlDocument(text, limits);
  std::string out;
  // One eighth more than the input leaves room for the added line breaks and indentation.
  out.reserve(text.size() + text.size() / 8);
  Printer(out).Element(*root, 0, true);
  return out;
}

}  // namespace kelvo::api::xml
