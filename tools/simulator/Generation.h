#pragma once
// One generation of the service's interface as the simulator speaks it, at
// its own path prefix (/invoiceService/v3/, /invoiceService/v2/,
// /invoiceService/v1/): its
// operations and answers, how its requests name their identifier and software
// block, its error answers and how its answers are written as documents. The
// front (Front.h) does what all generations share: it records and counts the
// requests, applies the fault modes and puts the answers on the wire.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Answers.h"
#include "Xml.h"

namespace kelvo::simulator {

struct Dialect;

// A request as the front hands it to its generation.
struct RequestEnvelope {
  const Dialect* dialect = nullptr;  // of a generation with dialects (Dialect.h), set by ReadEnvelope
  XmlDoc doc;  // null when the body is not well-formed XML
  xmlNode* root = nullptr;
  std::string parseError;
  std::string requestId = "SIMULATOR";  // until the request names its own
  SoftwareBlock software;               // echoed in the answer
};

class Generation {
 public:
  virtual ~Generation() = default;

  // "/invoiceService/v3/": the operations are named by the rest of the path.
  virtual std::string_view PathPrefix() const = 0;
  // The root element of the operation's answer, or nothing for an operation
  // this generation does not have.
  virtual std::optional<std::string> AnswerRoot(std::string_view operation) const = 0;
  // The namespace of the answer roots.
  virtual std::string_view AnswerNamespace() const = 0;

  // Fills requestId and software from the parsed request, as far as it names
  // them (usually ReadEnvelopeIn with the generation's namespaces).
  virtual void ReadEnvelope(RequestEnvelope& envelope) const = 0;
  // The answer to a request of the operation: the operation's own answer or
  // an error answer.
  virtual Answer Process(std::string_view operation, const RequestEnvelope& envelope) = 0;

  // The generation's general error answer and general exception answer.
  virtual Answer GeneralError(int status, const RequestEnvelope& envelope, std::string_view errorCode,
                              std::string_view message) const = 0;
  virtual Answer GeneralException(int status, std::string_view errorCode, std::string_view message) const = 0;

  // The answer as a document: namespace declarations on the root, preceded
  // by an XML declaration when asked, the root renamed when rootOverride is
  // not empty.
  virtual std::string Document(const Answer& answer, bool declaration, std::string_view rootOverride) const = 0;
};

// One operation of a generation: its path after the prefix, the root of its
// request and the root of its answer.
struct OperationInfo {
  std::string_view path;
  std::string_view requestRoot;
  std::string_view responseRoot;
};

// The operation at `path`, or null.
const OperationInfo* FindOperation(std::span<const OperationInfo> operations, std::string_view path);

// Fills requestId from header/requestId in headerNs and the software block
// from software in softwareNs (the root's children), as far as they exist.
void ReadEnvelopeIn(RequestEnvelope& envelope, std::string_view headerNs, std::string_view softwareNs);

}  // namespace kelvo::simulator
