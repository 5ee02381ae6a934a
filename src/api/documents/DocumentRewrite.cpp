/*
 * Rewrites a host's document by reading it as the root class that one interface generation assigns
 * to its root element, then writing the object tree back as message text. RewriteDocument first
 * looks up the generation text in a fixed table and bounds the text size. It then reads only the
 * root element's name to pick the class, and parses the whole text with an object-size bound
 * scaled to the text length. Parse, read and write failures from the xml layer all leave as
 * DocumentError.
 */
#include "api/documents/DocumentRewrite.h"

#include <array>
#include <span>

#include "api/v1/documents/Documents.h"
#include "api/v2/documents/Documents.h"
#include "api/v3/documents/Documents.h"
#include "api/xml/MessageReader.h"
#include "api/xml/MessageWriter.h"
#include "api/xml/RootElement.h"
#include "platform/XmlTree.h"

namespace kelvo::api::documents {
namespace {

// A generation's version text paired with the root classes its documents may have.
struct Generation {
  std::string_view text;
  std::span<const xml::ClassInfoFn> roots;
};

constexpr std::array<xml::ClassInfoFn, 4> kV3Roots = {&v3::InvoiceData::Info, &v3::InvoiceAnnulment::Info,
                                                      &v3::QueryServiceMetricsResponse::Info,
                                                      &v3::QueryServiceMetricsListResponse::Info};
constexpr std::array<xml::ClassInfoFn, 4> kV2Roots = {&v2::InvoiceData::Info, &v2::InvoiceAnnulment::Info,
                                                      &v2::QueryServiceMetricsResponse::Info,
                                                      &v2::QueryServiceMetricsListResponse::Info};
// API 1.x: the annulment is an alternative of the invoice document. The 1.1
// classes serve 1.0 documents too, whose schema is a subset.
constexpr std::array<xml::ClassInfoFn, 1> kV1Roots = {&v1::Invoice::Info};

// Searched front to back by exact text; 1.1 and 1.0 share the same root list.
constexpr std::array<Generation, 4> kGenerations = {{
    {"3.0", kV3Roots},
    {"2.0", kV2Roots},
    {"1.1", kV1Roots},
    {"1.0", kV1Roots},
}};

const Generation& FindGeneration(std::string_view text) {
  for (const Generation& generation : kGenerations) {
    if (generation.text == text) return generation;
  }
  // The offending text is cut to its first 32 characters in the message.
  throw DocumentError("\"" + std::string(text.substr(0, 32)) +
                      "\" names no interface generation (expected 3.0, 2.0, 1.1 or 1.0)");
}

const xml::ClassInfo& RootClassOf(const Generation& generation, const xml::RootElementName& root) {
  for (const xml::ClassInfoFn info : generation.roots) {
    const xml::ClassInfo& candidate = info();
    // A root matches only when both local name and namespace URI agree; the first match wins.
    if (candidate.name == root.localName && candidate.typeNamespace == root.namespaceUri) return candidate;
  }
  throw DocumentError("the root element {" + root.namespaceUri + "}" + root.localName + " is no document root of API " +
                      std::string(generation.text));
}

}  // namespace

std::string RewriteDocument(std::string_view generationText, std::string_view documentXml) {
  const Generation& generation = FindGeneration(generationText);
  // Checked after the generation lookup, so an unknown generation is reported even for oversized
  // text.
  if (documentXml.size() > kMaxDocumentBytes) {
    throw DocumentError("the document is larger than " + std::to_string(kMaxDocumentBytes) + " bytes");
  }
  try {
    // A DocumentError thrown by RootClassOf passes through the handlers below unchanged, while a
    // parse error from reading the root name is wrapped like any other.
    const xml::ClassInfo& rootClass = RootClassOf(generation, xml::ReadRootElementName(documentXml));
    xml::ReadLimits limits;
    // For a 1,000-byte document: 12 × 1,000 + 33,554,432 = 33,566,432 bytes of objects.
    limits.maxObjectBytes = kObjectBytesPerTextByte * documentXml.size() + kObjectBytesAllowance;
    return xml::WriteMessage(*xml::ReadMessage(documentXml, rootClass, limits));
  } catch (const platform::XmlParseError& error) {
    throw DocumentError(std::string("the document cannot be parsed: ") + error.what());
  } catch (const xml::MessageReadError& error) {
    throw DocumentError(std::string("the document does not read: ") + error.what());
  } catch (const xml::MessageWriteError& error) {
    throw DocumentError(std::string("the document cannot be written back: ") + error.what());
  }
}

}  // namespace kelvo::api::documents
