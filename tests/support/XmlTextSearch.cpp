/*
 * Finds element names and texts in XML by regular expression instead of a parser, allowing any
 * namespace prefix, or none, before a local name.
 */
#include "support/XmlTextSearch.h"

#include <iterator>
#include <regex>

namespace kelvo::test {

std::string RootName(const std::string& xml) {
  static const std::regex root(R"(<([A-Za-z_][\w.\-]*:)?([A-Za-z_][\w.\-]*))");
  std::smatch match;
  std::string text = xml;
  // Only a text starting with "<?xml" is cut after its first "?>", so the declaration is not taken
  // for the root; if nothing matches, an empty string is returned.
  if (const auto declaration = text.find("?>"); text.starts_with("<?xml") && declaration != std::string::npos) {
    text = text.substr(declaration + 2);
  }
  return std::regex_search(text, match, root) ? match[2].str() : std::string();
}

namespace {
std::regex ElementWithText(std::string_view localName) {
  // Group 3 is the text up to the next "<", so only elements holding plain text match:
  // "<a:x>1</a:x>" gives "1", while an element with child elements is passed over.
  return std::regex("<([A-Za-z_][\\w.\\-]*:)?" + std::string(localName) + "(\\s[^>]*)?>([^<]*)</");
}
}  // namespace

std::optional<std::string> ElementText(const std::string& xml, std::string_view localName) {
  std::smatch match;
  if (!std::regex_search(xml, match, ElementWithText(localName))) return std::nullopt;
  return match[3].str();
}

std::vector<std::string> ElementTexts(const std::string& xml, std::string_view localName) {
  const std::regex element = ElementWithText(localName);
  std::vector<std::string> texts;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), element); it != std::sregex_iterator(); ++it) {
    texts.push_back((*it)[3].str());
  }
  return texts;
}

std::size_t ElementCount(const std::string& xml, std::string_view localName) {
  // The character after the name keeps longer names apart: with "invoice", "<invoice>" and
  // "<invoice/>" count, but "<invoiceOperation>" and closing tags do not.
  const std::regex element("<([A-Za-z_][\\w.\\-]*:)?" + std::string(localName) + "[\\s/>]");
  return static_cast<std::size_t>(
      std::distance(std::sregex_iterator(xml.begin(), xml.end(), element), std::sregex_iterator()));
}

}  // namespace kelvo::test
