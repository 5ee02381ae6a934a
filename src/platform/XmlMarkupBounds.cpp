/*
 * Checks an XML text against XmlParseLimits in one forward scan, before any parser builds anything
 * from it. CheckXmlMarkupBounds refuses oversized, empty and non-ASCII-compatible texts, cuts the
 * text at its first NUL byte and hands the rest to a MarkupWalk. Run jumps from one '<' to the
 * next and dispatches on the bytes that follow it. StartTag and EndTag keep a depth counter and a
 * stack of the namespace declarations each open element made, so the in-scope count falls again
 * when that element closes. The first bound crossed or syntax broken throws, with a line number
 * taken from the current position.
 */
#include "platform/XmlMarkupBounds.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kelvo::platform {

namespace {

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Bytes that end a name in markup. Every other byte may belong to a name
// here; the parser refuses names that XML does not allow.
bool EndsName(char c) {
  // A name runs until one of these bytes, so in `a=` or `a/>` the name ends at '=' or '/' without
  // any white space.
  return IsWhiteSpace(c) || c == '/' || c == '>' || c == '<' || c == '=' || c == '"' || c == '\'' || c == '\0';
}

// Texts whose first bytes make a parser read them in an encoding whose
// markup characters are not ASCII bytes: UTF-16 and UTF-32 (a byte-order
// mark, or a NUL byte among the first four bytes) and EBCDIC ("<?xm").
bool IsNotAsciiCompatible(std::string_view text) {
  // A byte-order mark in either byte order, or the EBCDIC start, marks the text whatever follows
  // it.
  if (text.starts_with("\xFE\xFF") || text.starts_with("\xFF\xFE") || text.starts_with("\x4C\x6F\xA7\x94")) {
    return true;
  }
  // Unmarked UTF-16 or UTF-32 text still puts a zero byte beside the ASCII byte of its first
  // character. substr caps at the text's size, so a text shorter than four bytes is checked whole.
  return text.substr(0, 4).find('\0') != std::string_view::npos;
}

// xmlns and xmlns:anything. A parser may take a malformed one (xmlns::p) for
// an attribute instead, or drop it: either way it is counted once here, and
// the bounds on both kinds hold what the parser sees.
bool IsNamespaceDeclaration(std::string_view name) { return name == "xmlns" || name.starts_with("xmlns:"); }

// One walk per CheckXmlMarkupBounds call: at_ is the offset of the markup being read, depth_ and
// openDeclarations_ mirror the open elements, and counts_ collects what Run returns.
class MarkupWalk {
 public:
  MarkupWalk(std::string_view text, const XmlParseLimits& limits) : text_(text), limits_(limits) {}

  XmlMarkupCounts Run() {
    // Skipped so that an XML declaration right after these three bytes still counts as being at
    // `start`.
    if (text_.starts_with("\xEF\xBB\xBF")) at_ = 3;
    const std::size_t start = at_;
    while (true) {
      // Text between markup is never examined; only the next '<' matters.
      at_ = text_.find('<', at_);
      if (at_ == std::string_view::npos) break;
      const std::string_view rest = text_.substr(at_);
      // `<!--` and `<![CDATA[` are tested before the plain `<!` branch, which would otherwise
      // refuse them as a DOCTYPE.
      if (rest.starts_with("<!--")) {
        SkipPast("-->", 4, "a comment is not closed");
        CountOtherNode();
      } else if (rest.starts_with("<![CDATA[")) {
        SkipPast("]]>", 9, "a CDATA section is not closed");
        CountOtherNode();
      } else if (rest.starts_with("<?")) {
        // Only `<?xml` followed by white space at the very start is the declaration and goes
        // uncounted. `<?xml-stylesheet ...?>`, or a later `<?xml ...?>`, counts as an other node.
        const bool declaration = at_ == start && rest.starts_with("<?xml") && rest.size() > 5 && IsWhiteSpace(rest[5]);
        SkipPast("?>", 2, "a processing instruction is not closed");
        if (!declaration) CountOtherNode();
      } else if (rest.starts_with("<!")) {
        throw XmlParseError("XML is not accepted: a document type declaration (DOCTYPE) is not accepted");
      } else if (rest.starts_with("</")) {
        EndTag();
      } else {
        StartTag();
      }
    }
    // Reaching the end with elements still open, or with no element at all, throws nothing here.
    return counts_;
  }

 private:
  [[noreturn]] void NotWellFormed(const std::string& what) const {
    throw XmlParseError("XML is not well-formed: " + what + " (line " + std::to_string(Line()) + ")");
  }

  [[noreturn]] void OverLimit(const std::string& what) const {
    throw XmlLimitError("XML is not accepted: " + what + " (line " + std::to_string(Line()) + ")");
  }

  // Costs one pass over the text up to at_, paid only when an error is thrown. The position is
  // capped at the text's size.
  std::size_t Line() const {
    const std::string_view before = text_.substr(0, std::min(at_, text_.size()));
    return 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  }

  // The search starts past the opening sequence, so `<!-->` does not close itself. On success, at_
  // lands just past the closing sequence.
  void SkipPast(std::string_view closing, std::size_t opening, const char* unclosed) {
    const std::size_t end = text_.find(closing, at_ + opening);
    if (end == std::string_view::npos) NotWellFormed(unclosed);
    at_ = end + closing.size();
  }

  void CountOtherNode() {
    ++counts_.otherNodes;
    CheckNodes();
  }

  // maxNodes bounds the sum of all four kinds. With maxNodes 3, an element with two attributes
  // reaches 3, and a following comment throws.
  void CheckNodes() const {
    if (counts_.elements + counts_.attributes + counts_.namespaceDeclarations + counts_.otherNodes >
        limits_.maxNodes) {
      OverLimit("the document has more than " + std::to_string(limits_.maxNodes) +
                " nodes (elements, attributes, namespace declarations, comments, processing instructions, "
                "CDATA sections)");
    }
  }

  void SkipWhiteSpace(std::size_t& at) const {
    while (at < text_.size() && IsWhiteSpace(text_[at])) ++at;
  }

  // Advances `at` past the run of name bytes. An empty view means `at` already held an ending byte
  // or was at the end of the text.
  std::string_view Name(std::size_t& at) const {
    const std::size_t begin = at;
    while (at < text_.size() && !EndsName(text_[at])) ++at;
    return text_.substr(begin, at - begin);
  }

  void EndTag() {
    std::size_t at = at_ + 2;
    if (Name(at).empty()) NotWellFormed("an end tag has no name");
    SkipWhiteSpace(at);
    if (at >= text_.size() || text_[at] != '>') NotWellFormed("an end tag is not closed by '>'");
    if (depth_ == 0) NotWellFormed("an end tag has no start tag");
    // depth_ above zero guarantees an entry here; popping it takes this element's declarations out
    // of scope.
    CloseElement(openDeclarations_.back());
    openDeclarations_.pop_back();
    at_ = at + 1;
  }

  void StartTag() {
    std::size_t at = at_ + 1;
    if (Name(at).empty()) NotWellFormed("'<' is not followed by a name");
    // After the root closes, another start tag is refused, while comments and processing
    // instructions are still counted.
    if (rootClosed_) NotWellFormed("an element follows the root element");
    ++counts_.elements;
    CheckNodes();
    const std::size_t depth = depth_ + 1;
    // A negative maxDepth is treated as 0, which refuses every element. With maxDepth 64, a 65th
    // nested start tag throws.
    if (depth > static_cast<std::size_t>(std::max(limits_.maxDepth, 0))) {
      OverLimit("the document nests elements deeper than " + std::to_string(limits_.maxDepth) + " levels");
    }
    counts_.deepestNesting = std::max(counts_.deepestNesting, depth);
    std::size_t attributes = 0;
    std::size_t declarations = 0;
    while (true) {
      SkipWhiteSpace(at);
      if (at >= text_.size()) NotWellFormed("a start tag is not closed");
      if (text_[at] == '>') {
        // Only now does the element become open; its end tag pops the count pushed here.
        depth_ = depth;
        openDeclarations_.push_back(declarations);
        break;
      }
      // A self-closing tag opens and closes at once. depth_ is raised so that CloseElement's
      // decrement restores it, and a root written as `<r/>` closes the root.
      if (text_[at] == '/') {
        if (at + 1 >= text_.size() || text_[at + 1] != '>') NotWellFormed("'/' in a start tag is not followed by '>'");
        // `at` ends on the '>' here as well, so at_ = at + 1 below lands past it in both branches.
        ++at;
        depth_ = depth;
        CloseElement(declarations);
        break;
      }
      const std::string_view name = Name(at);
      if (name.empty()) NotWellFormed("an attribute has no name");
      SkipWhiteSpace(at);
      if (at >= text_.size() || text_[at] != '=') NotWellFormed("an attribute has no '='");
      ++at;
      SkipWhiteSpace(at);
      if (at >= text_.size() || (text_[at] != '"' && text_[at] != '\'')) {
        NotWellFormed("an attribute value is not quoted");
      }
      // The value ends at the next byte equal to its opening quote, so the other quote and '>' may
      // appear inside it.
      const std::size_t close = text_.find(text_[at], at + 1);
      if (close == std::string_view::npos) NotWellFormed("an attribute value is not closed");
      if (text_.substr(at + 1, close - at - 1).find('<') != std::string_view::npos) {
        NotWellFormed("an attribute value holds '<'");
      }
      at = close + 1;
      // The pre-increment passes this element's count including the current one. With a limit of
      // 64, the 65th attribute throws.
      if (IsNamespaceDeclaration(name)) {
        CountNamespaceDeclaration(++declarations);
      } else {
        CountAttribute(++attributes);
      }
    }
    counts_.mostAttributes = std::max(counts_.mostAttributes, attributes);
    counts_.mostNamespaceDeclarations = std::max(counts_.mostNamespaceDeclarations, declarations);
    at_ = at + 1;
  }

  void CountAttribute(std::size_t onTheElement) {
    if (onTheElement > limits_.maxAttributesPerElement) {
      OverLimit("an element carries more than " + std::to_string(limits_.maxAttributesPerElement) + " attributes");
    }
    ++counts_.attributes;
    CheckNodes();
  }

  // Parsers look a prefix up among all the declarations in scope, so those
  // are bounded too, not only those of one element.
  void CountNamespaceDeclaration(std::size_t onTheElement) {
    // The per-element bound is checked before the in-scope one, so an element that breaks both is
    // reported for its own count.
    if (onTheElement > limits_.maxNamespaceDeclarationsPerElement) {
      OverLimit("an element carries more than " + std::to_string(limits_.maxNamespaceDeclarationsPerElement) +
                " namespace declarations");
    }
    // Summed over the open elements plus the tag being read. With 200 declarations on the root and
    // 57 on a child, the child's 57th makes 257, which exceeds 256.
    if (++declarationsInScope_ > limits_.maxNamespaceDeclarationsInScope) {
      OverLimit("more than " + std::to_string(limits_.maxNamespaceDeclarationsInScope) +
                " namespace declarations are in scope at once");
    }
    counts_.mostNamespaceDeclarationsInScope =
        std::max(counts_.mostNamespaceDeclarationsInScope, declarationsInScope_);
    ++counts_.namespaceDeclarations;
    CheckNodes();
  }

  // The element whose start tag declared `declarations` ends.
  void CloseElement(std::size_t declarations) {
    declarationsInScope_ -= declarations;
    // The root is the element whose close brings depth_ back to zero.
    if (--depth_ == 0) rootClosed_ = true;
  }

  std::string_view text_;
  const XmlParseLimits& limits_;
  std::size_t at_ = 0;
  // Between tags, depth_ equals openDeclarations_.size(): both grow at a start tag's '>' and
  // shrink at its end tag, and a self-closing tag leaves both unchanged.
  std::size_t depth_ = 0;
  std::vector<std::size_t> openDeclarations_;  // per open element, the namespaces it declared
  std::size_t declarationsInScope_ = 0;
  bool rootClosed_ = false;
  XmlMarkupCounts counts_;
};

}  // namespace

// The size bound covers the whole text, including anything after a NUL byte.
XmlMarkupCounts CheckXmlMarkupBounds(std::string_view text, const XmlParseLimits& limits) {
  if (text.size() > limits.maxDocumentBytes) {
    throw XmlLimitError("the XML document is too large (" + std::to_string(text.size()) + " bytes, at most " +
                        std::to_string(limits.maxDocumentBytes) + " accepted)");
  }
  if (text.empty()) throw XmlParseError("the XML document is empty");
  // Tested before the walk, because the walk finds markup only as ASCII bytes.
  if (IsNotAsciiCompatible(text)) {
    throw XmlParseError("XML is not accepted: the text is UTF-16, UTF-32 or EBCDIC; it is read once decoded to UTF-8");
  }
  // A parser reads nothing past a NUL byte: the document ends there (and is
  // refused when an element is still open).
  return MarkupWalk(text.substr(0, text.find('\0')), limits).Run();
}

}  // namespace kelvo::platform
