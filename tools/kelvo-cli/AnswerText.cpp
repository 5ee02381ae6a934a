/*
 * Reads element text and inner XML out of answer text with regular expressions instead of a
 * parser, and turns XML references back into characters. Values finds elements whose content holds
 * no '<' and passes each text through Unescaped, which hands every "&...;" span to
 * AppendReferenced; First takes the first of these. Blocks returns raw inner XML, so callers can
 * run Values or First on one block at a time. Printable masks the decrypted exchange token before
 * an answer is shown.
 */
#include "AnswerText.h"

#include <charconv>
#include <regex>
#include <string_view>

namespace kelvo::cli {

namespace {

// The character a reference's name ("lt", "#60", "#x3C") stands for, added to
// out; false for a name that is no reference.
bool AppendReferenced(std::string& out, std::string_view name) {
  // The five entities that XML predefines.
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
  for (const auto& [entity, character] : kEntities) {
    if (name == entity) {
      out += character;
      return true;
    }
  }
  // A numeric name is "#" followed by decimal digits, or "#x" followed by hex digits. "#X3C" is
  // read as decimal, fails at the "X" and stays as it is.
  if (name.size() < 2 || name[0] != '#') return false;
  const bool hex = name[1] == 'x';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  unsigned code = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
  // Empty digits (as in "#x"), a value out of range or trailing junk make it no reference.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return false;
  // The library writes references for ASCII characters only (CR, tab, line
  // feed, quotes); any other stays as it is.
  if (code == 0 || code >= 0x80) return false;
  out += static_cast<char>(code);
  return true;
}

}  // namespace

std::string Unescaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Looks for the first ';' after the '&'. When the span is no known reference, only the '&' is
    // copied and the scan goes on from the next character, so "&amp b;" stays as it is.
    const std::size_t end = text[i] == '&' ? text.find(';', i) : std::string::npos;
    if (end != std::string::npos &&
        AppendReferenced(out, std::string_view(text).substr(i + 1, end - i - 1))) {
      // Jumps to the ';'; the loop's ++i then passes it.
      i = end;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::vector<std::string> Values(const std::string& xml, const std::string& name) {
  std::vector<std::string> found;
  // The name is followed by '>' or by white space and attributes, so "message" does not match
  // "messages". The content must hold no '<', so an element with children gives nothing here,
  // which is what Blocks is for. The name is pasted into the pattern as given.
  const std::regex element("<(?:\\w+:)?" + name + "(?:\\s[^>]*)?>([^<]*)</");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), element);
       it != std::sregex_iterator(); ++it) {
    found.push_back(Unescaped((*it)[1]));
  }
  return found;
}

std::string First(const std::string& xml, const std::string& name) {
  const auto values = Values(xml, name);
  return values.empty() ? std::string() : values.front();
}

std::vector<std::string> Blocks(const std::string& xml, const std::string& name) {
  std::vector<std::string> found;
  // The lazy match ends at the first closing tag of that local name, so a nested element of the
  // same name cuts the block short.
  const std::regex element("<(?:\\w+:)?" + name + "(?:\\s[^>]*)?>([\\s\\S]*?)</(?:\\w+:)?" + name +
                           ">");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), element);
       it != std::sregex_iterator(); ++it) {
    found.push_back((*it)[1]);
  }
  return found;
}

std::string Printable(const std::string& xml) {
  // The text of each decodedExchangeToken element becomes eight asterisks.
  return std::regex_replace(xml, std::regex(R"((<decodedExchangeToken>)[^<]*<)"), "$1********<");
}

}  // namespace kelvo::cli
