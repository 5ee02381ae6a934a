/*
 * Answers service requests: after recording each one, it picks the generation by path prefix,
 * takes the rest of the path as the operation name and, for POSTs to known operations, takes one
 * fault from FaultControl. Wire-level and fixed-body faults return at once; error-answer faults
 * build a general error instead of processing; the others process normally and then change the
 * document's form, encoding or transport. Every reply carries the configured delay.
 */
#include "Front.h"

#include <cstdio>
#include <optional>
#include <string>

namespace kelvo::simulator {
namespace {

// UTF-8 (trusted: the simulator wrote it) to UTF-16LE with its byte-order mark.
std::string Utf16LittleEndianWithBom(std::string_view utf8) {
  // FF FE is the little-endian byte-order mark; each code unit after it is written low byte first.
  std::string out = "\xFF\xFE";
  auto unit = [&out](std::uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
  };
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte's range gives the number of continuation bytes, and the mask keeps its payload
    // bits: 0x1F for two-byte, 0x0F for three-byte and 0x07 for four-byte sequences.
    const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    std::uint32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
    // Example: C3 A9 gives 0x03 from the lead, then (0x03 << 6) | 0x29 = 0xE9; continuation bytes
    // past the end of the input are not read.
    for (int k = 1; k <= extra && i + k < utf8.size(); ++k) code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += static_cast<std::size_t>(extra) + 1;
    // Code points above 0xFFFF become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, giving
    // 0xD83D and 0xDE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      unit(0xD800 + (code >> 10));
      unit(0xDC00 + (code & 0x3FF));
    } else {
      unit(code);
    }
  }
  return out;
}

}  // namespace

ServiceFront::ServiceFront(std::vector<Generation*> generations, FaultControl& faults, ServiceRecord& record,
                           FrontSettings settings)
    : generations_(std::move(generations)), faults_(faults), record_(record), settings_(settings) {}

HttpReply ServiceFront::Handle(const HttpRequest& request) {
  // Every request is recorded before routing or faults, so last-request also shows rejected and
  // faulted requests.
  record_.Record(request);
  HttpReply reply;
  reply.delay = std::chrono::milliseconds(faults_.delayMs.load());
  const std::string path = request.target.substr(0, request.target.find('?'));
  // Without a matching prefix the first generation answers and operation stays empty, which leads
  // to the 404 answer.
  Generation* generation = generations_.front();
  std::string operation;
  for (Generation* candidate : generations_) {
    // rfind at position 0 tests for a prefix; when several prefixes match, the last generation in
    // the list wins.
    if (path.rfind(candidate->PathPrefix(), 0) == 0) {
      generation = candidate;
      operation = path.substr(candidate->PathPrefix().size());
    }
  }
  const std::optional<std::string> answerRoot =
      operation.empty() ? std::nullopt : generation->AnswerRoot(operation);
  Answer answer;
  Fault fault = Fault::None;
  bool declaration = true;
  std::string rootOverride;
  // Faults are taken only in the last branch, so 404 and 405 answers neither see nor count down a
  // mode.
  if (!answerRoot) {
    answer = generation->GeneralException(404, "INVALID_REQUEST", "No such operation: " + path);
  } else if (request.method != "POST") {
    answer = generation->GeneralException(405, "INVALID_REQUEST", "Operations take POST, not " + request.method);
  } else {
    fault = faults_.Take();
    // These modes need no parsed request and return before the body is read as XML.
    switch (fault) {
      case Fault::ResetBeforeStatus: reply.form = WireForm::ResetBeforeStatus; return reply;
      case Fault::CloseBeforeStatus: reply.form = WireForm::CloseBeforeStatus; return reply;
      case Fault::Silent: reply.form = WireForm::Silent; return reply;
      case Fault::Error500Empty:
        reply.status = 500;
        reply.contentType.clear();
        return reply;
      case Fault::Error500Html:
        reply.status = 500;
        reply.contentType = "text/html;charset=UTF-8";
        // A front server's page as it is sent in practice: HTML, not XML (the
        // bare <hr> is not well-formed).
        reply.body =
            "<html>\r\n<head><title>500 Internal Server Error</title></head>\r\n<body>\r\n"
            "<center><h1>500 Internal Server Error</h1></center>\r\n<hr><center>kelvo-simulator</center>\r\n"
            "</body>\r\n</html>\r\n";
        return reply;
      case Fault::OkNotXml:
        reply.contentType = "application/xml;charset=UTF-8";
        reply.body = "The service is temporarily unavailable. Please try again later.\n";
        return reply;
      case Fault::HugeBody:
      case Fault::HugeBodyChunked:
        reply.form = fault == Fault::HugeBody ? WireForm::Huge : WireForm::HugeChunked;
        reply.hugeLength = settings_.hugeBodyBytes;
        // Only the declaration and the opening root tag are set here; hugeLength carries the size
        // announced for the body.
        reply.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + *answerRoot + " xmlns=\"" +
                     std::string(generation->AnswerNamespace()) + "\">";
        return reply;
      default: break;
    }
    RequestEnvelope envelope;
    envelope.doc = ParseXml(request.body, &envelope.parseError);
    envelope.root = Root(envelope.doc);
    // The envelope is read even for the error faults, since GeneralError takes it.
    generation->ReadEnvelope(envelope);
    switch (fault) {
      case Fault::Error500GeneralError:
        answer = generation->GeneralError(500, envelope, "OPERATION_FAILED", "Simulated failure of the service");
        break;
      case Fault::Error400GeneralException:
        answer = generation->GeneralException(400, "INVALID_REQUEST", "Simulated exception of the service");
        break;
      case Fault::Error503Unavailable:
        answer = generation->GeneralError(503, envelope, "SERVICE_UNAVAILABLE", "Simulated unavailable service");
        break;
      case Fault::OkGeneralError:
        answer = generation->GeneralError(200, envelope, "OPERATION_FAILED",
                                          "Simulated error answer with a success status");
        break;
      default:
        try {
          // Process receives the envelope even when ParseXml set parseError.
          answer = generation->Process(operation, envelope);
        } catch (const std::exception& failure) {
          // The service's own failure: 500 with its exception answer.
          answer = generation->GeneralException(500, "OPERATION_FAILED",
                                                std::string("Simulator failure: ") + failure.what());
        }
    }
  }
  // These modes keep the processed answer and change only its document or transport.
  switch (fault) {
    // The byte-order mark is added after the document is built.
    case Fault::OkBomDeclaration: break;
    case Fault::OkNoDeclaration: declaration = false; break;
    case Fault::OkMisleadingCharset: reply.contentType = "application/xml;charset=ISO-8859-2"; break;
    case Fault::OkWrongRoot: rootOverride = "UnexpectedResponse"; break;
    case Fault::Chunked: reply.form = WireForm::Chunked; break;
    case Fault::NoContentLength: reply.form = WireForm::UntilClose; break;
    case Fault::TruncatedBody: reply.form = WireForm::Truncated; break;
    default: break;
  }
  reply.status = answer.status;
  reply.body = generation->Document(answer, declaration, rootOverride);
  // EF BB BF is the UTF-8 byte-order mark, placed before the declaration.
  if (fault == Fault::OkBomDeclaration) reply.body.insert(0, "\xEF\xBB\xBF");
  if (fault == Fault::OkUtf16Bom) {
    std::string text = reply.body;
    const std::string from = "encoding=\"UTF-8\"";
    // The declaration is rewritten to UTF-16 before converting, so the document names its new
    // encoding; this mode leaves declaration true, so the text is there to find.
    text.replace(text.find(from), from.size(), "encoding=\"UTF-16\"");
    reply.body = Utf16LittleEndianWithBom(text);
    // The charset parameter is dropped, leaving the byte-order mark to tell the encoding.
    reply.contentType = "application/xml";
  }
  if (settings_.verbose) {
    // The log shows the fault taken, "none" for 404 and 405 answers.
    std::fprintf(stderr, "%s %s -> %d %s [%s]\n", request.method.c_str(), request.target.c_str(), reply.status,
                 answer.root.c_str(), std::string(FaultName(fault)).c_str());
  }
  return reply;
}

}  // namespace kelvo::simulator
