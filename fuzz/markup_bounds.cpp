// The walk that bounds the markup of every text against libxml2's own count:
// for every text libxml2 accepts, the walk accepts it too and counts exactly
// the elements, the nesting, and the comments, processing instructions and
// CDATA sections that libxml2 reports, and every attribute and namespace
// declaration it reports, as one or the other (libxml2 takes a malformed
// declaration such as xmlns::p for an attribute, or drops it). libxml2 is
// driven directly here, without the walk in front.
#include <libxml/parser.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "platform/XmlMarkupBounds.h"

using namespace kelvo;

namespace {

// State shared by every SAX callback of one parse through libxml2's user-data pointer: counts uses
// the walk's own structure so both can be compared field by field, and depth is the number of open
// elements.
struct LibraryCount {
  platform::XmlMarkupCounts counts;
  std::size_t depth = 0;
  bool sawDoctype = false;
};

// Valid only because CountWithLibxml2 hands &count to xmlCreateIOParserCtxt as the user data of
// every callback.
LibraryCount& Count(void* context) { return *static_cast<LibraryCount*>(context); }

void OnStart(void* context, const xmlChar*, const xmlChar*, const xmlChar*, int namespaces, const xmlChar**,
             int attributes, int, const xmlChar**) {
  auto& c = Count(context);
  ++c.counts.elements;
  c.counts.attributes += static_cast<std::size_t>(attributes);
  c.counts.namespaceDeclarations += static_cast<std::size_t>(namespaces);
  // Depth is raised before the maximum is taken, so <a><b/></a> gives depth 1 at a, 2 at b and a
  // deepest nesting of 2.
  c.counts.deepestNesting = std::max(c.counts.deepestNesting, ++c.depth);
  // mostAttributes and mostNamespaceDeclarations are per-element maxima, while attributes and
  // namespaceDeclarations above are totals over the whole text.
  c.counts.mostAttributes = std::max(c.counts.mostAttributes, static_cast<std::size_t>(attributes));
  c.counts.mostNamespaceDeclarations = std::max(c.counts.mostNamespaceDeclarations, static_cast<std::size_t>(namespaces));
}
void OnEnd(void* context, const xmlChar*, const xmlChar*, const xmlChar*) { --Count(context).depth; }
void OnComment(void* context, const xmlChar*) { ++Count(context).counts.otherNodes; }
void OnPi(void* context, const xmlChar*, const xmlChar*) { ++Count(context).counts.otherNodes; }
void OnCData(void* context, const xmlChar*, int) { ++Count(context).counts.otherNodes; }
void OnDoctype(void* context, const xmlChar*, const xmlChar*, const xmlChar*) { Count(context).sawDoctype = true; }
xmlEntityPtr OnGetEntity(void*, const xmlChar*) { return nullptr; }
// Errors are swallowed; whether the text is accepted is decided by xmlParseDocument's result
// alone.
void OnError(void*, xmlErrorPtr) {}

// libxml2's counts, or nothing when it refuses the text (as our parser does,
// which also refuses every DOCTYPE).
std::optional<platform::XmlMarkupCounts> CountWithLibxml2(std::string_view text) {
  xmlSAXHandler sax;
  // Zeroing leaves every callback not set below empty, and XML_SAX2_MAGIC makes libxml2 call the
  // namespace-aware startElementNs and endElementNs.
  std::memset(&sax, 0, sizeof sax);
  sax.initialized = XML_SAX2_MAGIC;
  sax.startElementNs = OnStart;
  sax.endElementNs = OnEnd;
  sax.comment = OnComment;
  sax.processingInstruction = OnPi;
  sax.cdataBlock = OnCData;
  sax.internalSubset = OnDoctype;
  sax.getEntity = OnGetEntity;
  sax.serror = OnError;
  LibraryCount count;
  struct Source {
    std::string_view text;
    static int Read(void* context, char* buffer, int length) {
      auto& source = *static_cast<Source*>(context);
      // Gives libxml2 at most length bytes per call and 0 once the text is used up, which ends the
      // input; a 10-byte text read 4 at a time goes 4, 4, 2, 0.
      const std::size_t n = std::min(source.text.size(), static_cast<std::size_t>(std::max(length, 0)));
      std::memcpy(buffer, source.text.data(), n);
      source.text.remove_prefix(n);
      return static_cast<int>(n);
    }
  } source{text};
  // source and count live in this frame and the context is freed before it returns, so no callback
  // outlives them.
  xmlParserCtxtPtr context =
      xmlCreateIOParserCtxt(&sax, &count, &Source::Read, nullptr, &source, XML_CHAR_ENCODING_NONE);
  if (context == nullptr) return std::nullopt;
  xmlCtxtUseOptions(context, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_IGNORE_ENC);
  const bool wellFormed = xmlParseDocument(context) == 0;
  xmlFreeParserCtxt(context);
  if (!wellFormed || count.sawDoctype) return std::nullopt;
  return count.counts;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Sets up libxml2's global state once, before the first input is parsed.
  xmlInitParser();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::AsText(data, size);
  const std::optional<platform::XmlMarkupCounts> library = CountWithLibxml2(text);
  // Only texts libxml2 accepts are checked; the walk may refuse more.
  if (!library) return 0;
  platform::XmlParseLimits unbounded;
  // Every limit is raised out of reach (size_t's maximum, or 2^30 levels) so a refusal can only
  // come from the markup itself.
  unbounded.maxDepth = 1 << 30;
  unbounded.maxNodes = unbounded.maxAttributesPerElement = unbounded.maxNamespaceDeclarationsPerElement =
      unbounded.maxNamespaceDeclarationsInScope = static_cast<std::size_t>(-1);
  platform::XmlMarkupCounts walk;
  try {
    walk = platform::CheckXmlMarkupBounds(text, unbounded);
  } catch (const std::exception& error) {
    // Any std::exception from the walk aborts the run with its message.
    fuzz::Require(false, "a text libxml2 accepts passes the walk", error.what());
  }
  const auto& lib = *library;
  const std::string detail = "walk/libxml2: elements " + std::to_string(walk.elements) + "/" +
                             std::to_string(lib.elements) + ", attributes " + std::to_string(walk.attributes) + "/" +
                             std::to_string(lib.attributes) + ", declarations " +
                             std::to_string(walk.namespaceDeclarations) + "/" +
                             std::to_string(lib.namespaceDeclarations) + ", other nodes " +
                             std::to_string(walk.otherNodes) + "/" + std::to_string(lib.otherNodes) + ", depth " +
                             std::to_string(walk.deepestNesting) + "/" + std::to_string(lib.deepestNesting);
  // Elements, other nodes and depth must match; attributes and declarations only as a sum at least
  // libxml2's, since libxml2 may count a malformed declaration as an attribute or drop it.
  fuzz::Require(walk.elements == lib.elements && walk.otherNodes == lib.otherNodes &&
                    walk.deepestNesting == lib.deepestNesting &&
                    walk.attributes + walk.namespaceDeclarations >= lib.attributes + lib.namespaceDeclarations &&
                    walk.mostAttributes + walk.mostNamespaceDeclarations >= lib.mostAttributes,
                "the walk counts what libxml2 reports", detail);
  // Texts without malformed declarations are counted exactly.
  if (text.find("xmlns:") == std::string_view::npos) {
    // The test is textual: any text holding xmlns:, even a correct prefixed declaration, skips
    // this exact check.
    fuzz::Require(walk.attributes == lib.attributes && walk.namespaceDeclarations == lib.namespaceDeclarations &&
                      walk.mostAttributes == lib.mostAttributes,
                  "the walk counts attributes and declarations exactly", detail);
  }
  return 0;
}
