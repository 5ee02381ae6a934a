#pragma once
// Reading a host's invoice, annulment or metrics document through the
// document classes of one interface generation, and writing it back in the
// library's message text form: what a host sees of its document before it is
// sent, and what the library would send.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kelvo::api::documents {

// Raised for a document that cannot be rewritten, or a generation text that
// names no generation; the message says why.
class DocumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Larger documents are refused before parsing: the bound keeps hostile text
// from taking unbounded time and memory, and lies well above the largest
// invoice we measure (10 MB).
inline constexpr std::size_t kMaxDocumentBytes = 16u * 1024u * 1024u;

// The objects a document makes may take at most this many times its text
// size, plus kObjectBytesAllowance: the official samples make about four
// times their text, a hostile document of empty lines hundreds of times.
inline constexpr std::size_t kObjectBytesPerTextByte = 12;
inline constexpr std::size_t kObjectBytesAllowance = 32u * 1024u * 1024u;

// `generation` is "3.0", "2.0", "1.1" or "1.0". The document is read as the
// class of its root element in that generation (InvoiceData,
// InvoiceAnnulment, QueryServiceMetricsResponse,
// QueryServiceMetricsListResponse; Invoice for API 1.x) and written back:
// two-space indentation, CR LF, no declaration. Throws DocumentError when the
// generation is unknown, the text or the objects it makes are too large, the
// text is no well-formed XML, has a DOCTYPE, has a root element that is no
// document root of the generation, or does not read as its class.
std::string RewriteDocument(std::string_view generation, std::string_view documentXml);

}  // namespace kelvo::api::documents
