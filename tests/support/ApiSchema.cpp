/*
 * Loads one XSD schema set through libxml2 and checks in-memory documents against it, returning
 * the validator's messages as text. The constructor parses the schema into Impl, which frees it
 * when the ApiSchema goes. Validate parses the text, builds a fresh validation context for that
 * call, sends structured errors into a local string and frees the context again. SharedApiSchema
 * keeps one ApiSchema per generation name in a map guarded by a mutex, so a schema is parsed once
 * and then reused.
 */
#include "support/ApiSchema.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <map>
#include <mutex>
#include <stdexcept>

#include "support/TestPaths.h"

namespace kelvo::test {
namespace {

struct DocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

// Network access is off and libxml2's own error printing is silenced. A null result means the text
// is not well-formed; "message.xml" only labels the document.
DocPtr ParseText(std::string_view text) {
  return DocPtr(xmlReadMemory(text.data(), static_cast<int>(text.size()), "message.xml", nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

void CollectErrors(void* context, const xmlError* error) {
  auto* out = static_cast<std::string*>(context);
  if (error != nullptr && error->message != nullptr) {
    *out += "line " + std::to_string(error->line) + ": " + error->message;
  }
}

}  // namespace

struct ApiSchema::Impl {
  xmlSchemaPtr schema = nullptr;
  ~Impl() {
    if (schema != nullptr) xmlSchemaFree(schema);
  }
};

ApiSchema::ApiSchema(const std::filesystem::path& allXsd) : impl_(std::make_unique<Impl>()) {
  xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(allXsd.string().c_str());
  if (parser == nullptr) throw std::runtime_error("cannot open schema " + allXsd.string());
  impl_->schema = xmlSchemaParse(parser);
  // The parser context is freed before the null check, so it is already released when the
  // constructor throws.
  xmlSchemaFreeParserCtxt(parser);
  if (impl_->schema == nullptr) throw std::runtime_error("cannot parse schema " + allXsd.string());
}

ApiSchema::~ApiSchema() = default;

std::string ApiSchema::Validate(std::string_view document) const {
  DocPtr doc = ParseText(document);
  if (!doc) return "not well-formed XML";
  xmlSchemaValidCtxtPtr ctxt = xmlSchemaNewValidCtxt(impl_->schema);
  std::string errors;
  xmlSchemaSetValidStructuredErrors(
      ctxt, [](void* c, xmlErrorPtr e) { CollectErrors(c, e); }, &errors);
  const int rc = xmlSchemaValidateDoc(ctxt, doc.get());
  xmlSchemaFreeValidCtxt(ctxt);
  // A nonzero code with no collected message, such as a negative internal failure, still gives a
  // non-empty result. The result is empty only when rc is 0.
  if (rc != 0 && errors.empty()) errors = "invalid (code " + std::to_string(rc) + ")";
  return errors;
}

const ApiSchema* SharedApiSchema(std::string_view generation) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<ApiSchema>, std::less<>> loaded;
  const auto shared = SharedDir();
  // The missing shared folder is checked before locking, and nothing is cached for it.
  if (!shared) return nullptr;
  const std::lock_guard lock(mutex);
  auto found = loaded.find(generation);
  // If the ApiSchema constructor throws, nothing is stored, so the next call for that generation
  // tries to load it again.
  if (found == loaded.end()) {
    found = loaded.emplace(std::string(generation),
                           std::make_unique<ApiSchema>(*shared / "schemas" / generation / "all.xsd")).first;
  }
  return found->second.get();
}

}  // namespace kelvo::test
