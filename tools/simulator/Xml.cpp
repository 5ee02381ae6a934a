/*
 * Wraps libxml2: parses request bytes with network access and entity expansion off, finds elements
 * by namespace URI and local name, reads their text and unprefixed attributes, escapes text for
 * output, and validates documents against a compiled XML Schema. Every lookup accepts a null node
 * and answers null, empty or nullopt, so calls chain without checks. SchemaSet compiles its schema
 * once and builds a fresh validation context on each Validate call.
 */
#include "Xml.h"

#include <cstring>
#include <stdexcept>

namespace kelvo::simulator {
namespace {

const xmlChar* Chars(std::string_view text) { return reinterpret_cast<const xmlChar*>(text.data()); }

// A null libxml2 string equals only the empty expectation, so an element in no namespace matches
// when the caller asks for namespace "".
bool NameEquals(const xmlChar* value, std::string_view expected) {
  if (value == nullptr) return expected.empty();
  const auto length = std::strlen(reinterpret_cast<const char*>(value));
  return length == expected.size() && std::memcmp(value, expected.data(), length) == 0;
}

// Strips spaces, tabs and line breaks from both ends; all-whitespace text becomes empty, and " a b
// \n" becomes "a b".
std::string Trim(std::string text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

void IgnoreGenericError(void*, const char*, ...) {}

struct ErrorSink {
  std::vector<std::string> messages;
};

void CollectStructuredError(void* context, xmlError* error) {
  auto* sink = static_cast<ErrorSink*>(context);
  if (error == nullptr || sink->messages.size() >= 20) return;
  std::string message = error->message != nullptr ? error->message : "schema violation";
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  if (error->line > 0) message = "line " + std::to_string(error->line) + ": " + message;
  sink->messages.push_back(std::move(message));
}

}  // namespace

// Returns null for malformed input or for a document with no root element; `error` is filled only
// in the first case, with libxml2's last message trimmed or a fixed fallback.
XmlDoc ParseXml(std::string_view bytes, std::string* error) {
  // NONET: never fetch anything; no NOENT/DTDLOAD: entities stay unexpanded and
  // no external subset is read. HUGE: large base64 documents are legitimate here.
  constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE;
  xmlParserCtxt* context = xmlNewParserCtxt();
  if (context == nullptr) throw std::runtime_error("libxml2 parser context allocation failed");
  XmlDoc doc(xmlCtxtReadMemory(context, bytes.data(), static_cast<int>(bytes.size()), "request.xml",
                               nullptr, kOptions));
  if (!doc && error != nullptr) {
    const xmlError* last = xmlCtxtGetLastError(context);
    *error = last != nullptr && last->message != nullptr ? Trim(last->message) : "not well-formed XML";
  }
  xmlFreeParserCtxt(context);
  if (doc && xmlDocGetRootElement(doc.get()) == nullptr) return nullptr;
  return doc;
}

xmlNode* Root(const XmlDoc& doc) { return doc ? xmlDocGetRootElement(doc.get()) : nullptr; }

// Matches an element node only, by exact local name and exact namespace URI; the prefix used in
// the document plays no part.
bool Is(const xmlNode* node, std::string_view ns, std::string_view name) {
  if (node == nullptr || node->type != XML_ELEMENT_NODE || !NameEquals(node->name, name)) return false;
  const xmlChar* href = node->ns != nullptr ? node->ns->href : nullptr;
  return NameEquals(href, ns);
}

xmlNode* Child(const xmlNode* parent, std::string_view ns, std::string_view name) {
  if (parent == nullptr) return nullptr;
  for (xmlNode* child = parent->children; child != nullptr; child = child->next) {
    if (Is(child, ns, name)) return child;
  }
  return nullptr;
}

// Only direct children are collected, in document order; an empty vector covers both a null parent
// and no match.
std::vector<xmlNode*> Children(const xmlNode* parent, std::string_view ns, std::string_view name) {
  std::vector<xmlNode*> found;
  if (parent == nullptr) return found;
  for (xmlNode* child = parent->children; child != nullptr; child = child->next) {
    if (Is(child, ns, name)) found.push_back(child);
  }
  return found;
}

// Depth-first in document order, testing each element before its own subtree, so the first match
// at any depth below the parent is returned, never the parent itself.
xmlNode* Descendant(const xmlNode* parent, std::string_view ns, std::string_view name) {
  if (parent == nullptr) return nullptr;
  for (xmlNode* child = parent->children; child != nullptr; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    if (Is(child, ns, name)) return child;
    if (xmlNode* deeper = Descendant(child, ns, name)) return deeper;
  }
  return nullptr;
}

// xmlNodeGetContent joins the text of the whole subtree, untrimmed; a node with no content yields
// an empty string rather than nullopt.
std::optional<std::string> Text(const xmlNode* node) {
  if (node == nullptr) return std::nullopt;
  xmlChar* content = xmlNodeGetContent(node);
  std::string text = content != nullptr ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return text;
}

// Unlike Text, trims surrounding whitespace, so a child holding " 12 " reads as "12"; nullopt
// means the child is missing.
std::optional<std::string> ChildText(const xmlNode* parent, std::string_view ns, std::string_view name) {
  auto text = Text(Child(parent, ns, name));
  if (!text) return std::nullopt;
  return Trim(std::move(*text));
}

// Reads only an attribute in no namespace; the name is copied so libxml2 gets a null-terminated
// string.
std::optional<std::string> Attribute(const xmlNode* node, std::string_view name) {
  if (node == nullptr) return std::nullopt;
  const std::string key(name);
  xmlChar* value = xmlGetNoNsProp(node, Chars(key));
  if (value == nullptr) return std::nullopt;
  std::string text = reinterpret_cast<const char*>(value);
  xmlFree(value);
  return text;
}

std::string LocalName(const xmlNode* node) {
  return node != nullptr && node->name != nullptr ? reinterpret_cast<const char*>(node->name) : "";
}

std::string NamespaceOf(const xmlNode* node) {
  return node != nullptr && node->ns != nullptr && node->ns->href != nullptr
             ? reinterpret_cast<const char*>(node->ns->href)
             : "";
}

// Escapes the five XML-special characters and carriage return, which a parser would otherwise
// normalise into a line feed when the output is read back.
std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      case '\r': out += "&#13;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// Throws when the entry file is missing or the schema cannot be parsed; parser messages are
// discarded, so only the path appears in the exception.
SchemaSet::SchemaSet(const std::filesystem::path& entry) {
  if (!std::filesystem::is_regular_file(entry)) {
    throw std::runtime_error("schema entry point not found: " + entry.string());
  }
  xmlSchemaParserCtxt* parser = xmlSchemaNewParserCtxt(entry.c_str());
  if (parser == nullptr) throw std::runtime_error("cannot open schema " + entry.string());
  xmlSchemaSetParserErrors(parser, IgnoreGenericError, IgnoreGenericError, nullptr);
  schema_ = xmlSchemaParse(parser);
  xmlSchemaFreeParserCtxt(parser);
  if (schema_ == nullptr) throw std::runtime_error("cannot parse schema " + entry.string());
}

SchemaSet::~SchemaSet() { xmlSchemaFree(schema_); }

// Returns the collected messages, empty when the document is valid; a failed validation yields at
// least one message, a generic one when libxml2 reported none.
std::vector<std::string> SchemaSet::Validate(const XmlDoc& doc) const {
  ErrorSink sink;
  xmlSchemaValidCtxt* context = xmlSchemaNewValidCtxt(schema_);
  if (context == nullptr) throw std::runtime_error("libxml2 validation context allocation failed");
  xmlSchemaSetValidStructuredErrors(context, CollectStructuredError, &sink);
  const int result = xmlSchemaValidateDoc(context, doc.get());
  xmlSchemaFreeValidCtxt(context);
  if (result != 0 && sink.messages.empty()) sink.messages.emplace_back("the document does not match the schema");
  return sink.messages;
}

}  // namespace kelvo::simulator
