// ParseXmlContent on XmlLite. XmlLite is a pull parser: the loop below reads
// node after node and reports each to the handler, so a handler's exception
// simply leaves the loop. DTD processing is prohibited (so no entities beyond
// the predefined ones, no external resources), and the size and depth bounds
// and their texts are the same as on every other platform.
#include <climits>
#include <string>
#include <vector>

#include "platform/XmlMarkupBounds.h"
#include "platform/XmlTree.h"
#include "platform/windows/MemoryStream.h"
#include "platform/windows/WideText.h"
#include "platform/windows/XmlLiteLibrary.h"

namespace kelvo::platform {
namespace {

constexpr std::wstring_view kXmlnsNamespace = L"http://www.w3.org/2000/xmlns/";
constexpr UINT kValueChunk = 64 * 1024;

template <class Interface>
class ComPointer {
 public:
  ComPointer() = default;
  ~ComPointer() {
    if (pointer_ != nullptr) pointer_->Release();
  }
  ComPointer(const ComPointer&) = delete;
  ComPointer& operator=(const ComPointer&) = delete;
  Interface* operator->() const { return pointer_; }
  Interface* Get() const { return pointer_; }
  Interface** Out() { return &pointer_; }

 private:
  Interface* pointer_ = nullptr;
};

// Readable texts of the XmlLite errors a broken answer meets most, in the
// words the other platforms' parser uses where they exist.
std::string_view ErrorText(HRESULT code) {
  switch (static_cast<unsigned long>(code)) {
    case MX_E_INPUTEND: return "Premature end of data";
    case MX_E_ENCODING:
    case MX_E_ENCODINGSWITCH:
    case MX_E_ENCODINGSIGNATURE: return "Unsupported or wrong encoding";
    case WC_E_SYNTAX: return "Syntax error";
    case WC_E_ELEMENTMATCH: return "Opening and ending tag mismatch";
    case WC_E_UNDECLAREDENTITY: return "Entity is not defined";
    case WC_E_XMLCHARACTER: return "Invalid character";
    case NC_E_UNDECLAREDPREFIX: return "Namespace prefix is not defined";
    default: return {};
  }
}

std::string HexCode(HRESULT code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
  return text;
}

// The events of one document, read from XmlLite and passed to the handler.
class Relay {
 public:
  Relay(IXmlReader& reader, XmlContentHandler& handler, const XmlParseLimits& limits)
      : reader_(reader), handler_(handler), limits_(limits) {}

  void Run(std::size_t textBytes) {
    // Every node a reader reports takes at least one byte of the text, so a
    // reader that reports more than that makes no progress (wine's XmlLite
    // does on some broken documents): the time spent stays bounded.
    std::size_t budget = textBytes + 1;
    XmlNodeType type = XmlNodeType_None;
    for (;;) {
      if (budget-- == 0) throw XmlParseError("XML is not well-formed: the XML reader makes no progress");
      const HRESULT result = reader_.Read(&type);
      if (result == S_FALSE) break;
      if (FAILED(result)) FailWellFormed(result);
      // A reader that has nothing more to give (wine's XmlLite at the end of
      // a cut-off document) says so with no node rather than an error.
      if (type == XmlNodeType_None) break;
      switch (type) {
        case XmlNodeType_Element: StartElement(); break;
        case XmlNodeType_EndElement: EndElement(); break;
        case XmlNodeType_Text:
        case XmlNodeType_Whitespace:
          if (depth_ > 0) {
            // One call per text node, with its whole length: the handler
            // reserves once for a large text.
            text_.clear();
            ReadValueInChunks([&](std::string_view piece) { text_.append(piece); });
            handler_.Characters(text_, text_.size());
          }
          break;
        case XmlNodeType_CDATA:
          if (depth_ > 0) ReadValueInChunks([&](std::string_view piece) { handler_.CData(piece); });
          break;
        case XmlNodeType_Comment:
          if (depth_ > 0) handler_.Comment(Value());
          break;
        case XmlNodeType_ProcessingInstruction:
          if (depth_ > 0) handler_.ProcessingInstruction(Text(&IXmlReader::GetLocalName), Value());
          break;
        case XmlNodeType_DocumentType: Fail("a document type declaration (DOCTYPE) is not accepted");
        default: break;
      }
    }
    if (depth_ > 0) throw XmlParseError("XML is not well-formed: the document ends inside an element");
  }

 private:
  [[noreturn]] void Fail(const std::string& message) { throw XmlParseError("XML is not accepted: " + message); }

  [[noreturn]] void FailWellFormed(HRESULT code) {
    if (code == static_cast<HRESULT>(WC_E_DTDPROHIBITED)) Fail("a document type declaration (DOCTYPE) is not accepted");
    UINT line = 0;
    const std::string_view text = ErrorText(code);
    std::string message = "XML is not well-formed: " + (text.empty() ? std::string() : std::string(text) + " ") +
                          "(XmlLite error " + HexCode(code) + ")";
    if (SUCCEEDED(reader_.GetLineNumber(&line)) && line > 0) message += " (line " + std::to_string(line) + ")";
    throw XmlParseError(message);
  }

  std::string Text(HRESULT (STDMETHODCALLTYPE IXmlReader::*get)(LPCWSTR*, UINT*)) {
    LPCWSTR text = nullptr;
    UINT length = 0;
    if (FAILED((reader_.*get)(&text, &length)) || text == nullptr) return {};
    return windows::Utf8FromWide({text, length});
  }
  std::string Value() { return Text(&IXmlReader::GetValue); }

  // A text node's value piece by piece: a large text (a base64 invoice) is
  // never held twice over in UTF-16. A piece never ends inside a surrogate
  // pair, so each converts to UTF-8 on its own.
  template <class Take>
  void ReadValueInChunks(Take&& take) {
    std::wstring chunk(kValueChunk + 1, L'\0');
    std::size_t kept = 0;  // a high surrogate held back from the last piece
    for (;;) {
      UINT read = 0;
      const HRESULT result = reader_.ReadValueChunk(chunk.data() + kept, kValueChunk, &read);
      if (FAILED(result)) FailWellFormed(result);
      std::size_t length = kept + read;
      if (length == 0) break;
      kept = 0;
      if (read > 0 && length > 0 && IS_HIGH_SURROGATE(chunk[length - 1])) kept = 1;
      const std::string piece = windows::Utf8FromWide({chunk.data(), length - kept});
      if (!piece.empty()) take(piece);
      if (kept == 1) chunk[0] = chunk[length - 1];
      if (read == 0 || result == S_FALSE) {
        if (kept == 1) take(windows::Utf8FromWide({chunk.data(), 1}));
        break;
      }
    }
  }

  void StartElement() {
    if (depth_ >= limits_.maxDepth) {
      Fail("the document nests elements deeper than " + std::to_string(limits_.maxDepth) + " levels");
    }
    const bool empty = reader_.IsEmptyElement() != FALSE;
    const std::string prefix = Text(&IXmlReader::GetPrefix);
    const std::string localName = Text(&IXmlReader::GetLocalName);
    const std::string namespaceUri = Text(&IXmlReader::GetNamespaceUri);
    ReadAttributes();
    ++depth_;
    handler_.StartElement(prefix, localName, namespaceUri, declarationViews_, attributeViews_);
    if (empty) EndElement();
  }

  void EndElement() {
    --depth_;
    handler_.EndElement();
  }

  void ReadAttributes() {
    declarations_.clear();
    attributes_.clear();
    for (HRESULT at = reader_.MoveToFirstAttribute(); at == S_OK; at = reader_.MoveToNextAttribute()) {
      LPCWSTR uri = nullptr;
      UINT uriLength = 0;
      reader_.GetNamespaceUri(&uri, &uriLength);
      const bool declaration = uri != nullptr && std::wstring_view(uri, uriLength) == kXmlnsNamespace;
      const std::string prefix = Text(&IXmlReader::GetPrefix);
      const std::string localName = Text(&IXmlReader::GetLocalName);
      if (declaration) {
        // xmlns="..." has the local name xmlns and no prefix; xmlns:p="..."
        // has the prefix xmlns and the local name p.
        declarations_.push_back({prefix.empty() ? std::string() : localName, Value()});
      } else {
        attributes_.push_back({prefix, localName, Text(&IXmlReader::GetNamespaceUri), Value()});
      }
    }
    reader_.MoveToElement();
    declarationViews_.clear();
    for (const auto& d : declarations_) declarationViews_.push_back({d.prefix, d.uri});
    attributeViews_.clear();
    for (const auto& a : attributes_) attributeViews_.push_back({a.prefix, a.localName, a.namespaceUri, a.value});
  }

  IXmlReader& reader_;
  XmlContentHandler& handler_;
  const XmlParseLimits& limits_;
  int depth_ = 0;
  std::string text_;
  std::vector<XmlNamespaceDeclaration> declarations_;
  std::vector<XmlAttribute> attributes_;
  std::vector<XmlNamespaceView> declarationViews_;
  std::vector<XmlAttributeView> attributeViews_;
};

void Check(HRESULT result, const char* what) {
  if (FAILED(result)) throw XmlParseError(std::string("the XML parser could not be ") + what);
}

}  // namespace

void ParseXmlContent(std::string_view text, XmlContentHandler& handler, const XmlParseLimits& limits) {
  // The bounds every platform's parser is held to, checked over the markup
  // before XmlLite spends anything on it.
  CheckXmlMarkupBounds(text, limits);
  if (text.size() > static_cast<std::size_t>(INT_MAX)) {
    throw XmlLimitError("the XML document is too large (" + std::to_string(text.size()) + " bytes)");
  }

  const windows::XmlLiteLibrary& xmlLite = windows::XmlLite();
  ComPointer<IXmlReader> reader;
  Check(xmlLite.createReader(windows::kIidXmlReader, reinterpret_cast<void**>(reader.Out()), nullptr), "created");
  Check(reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit), "configured");
  Check(reader->SetProperty(XmlReaderProperty_XmlResolver, 0), "configured");
  // Our own depth check answers first; XmlLite's bound is only a backstop.
  Check(reader->SetProperty(XmlReaderProperty_MaxElementDepth, static_cast<LONG_PTR>(limits.maxDepth) + 1),
        "configured");

  windows::MemoryStream stream(text);
  ComPointer<IXmlReaderInput> input;
  if (limits.textIsUtf8) {
    // FALSE: the encoding is known, not a hint the declaration may override.
    Check(xmlLite.createInputWithEncodingName(&stream, nullptr, L"utf-8", FALSE, nullptr, input.Out()), "started");
    Check(reader->SetInput(input.Get()), "started");
  } else {
    Check(reader->SetInput(&stream), "started");
  }
  Relay(*reader.Get(), handler, limits).Run(text.size());
}

}  // namespace kelvo::platform
