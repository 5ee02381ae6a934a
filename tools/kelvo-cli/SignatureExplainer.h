#pragma once
// explain-signature: the request signature taken apart, for the developer
// whose requests the service refuses with INVALID_REQUEST_SIGNATURE. It
// shows the signature base in its parts (the signing key masked), each
// operation hash with the length and start of its input, and the signature,
// and compares it with the one a logged request carries.
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace kelvo::cli {

struct SignatureInputs {
  std::string requestId;
  std::string timestamp;  // as given: "2024-03-01T10:20:30.123Z", with an offset, or without a zone
  // Per document: the operation name and the base64 text of the document's
  // bytes, exactly as the request carries them.
  std::vector<std::pair<std::string, std::string>> items;
  // The signature a logged request carries, to compare with.
  std::optional<std::string> signatureInRequest;
};

// The inputs of a request entry copied from the log (the request's XML,
// with or without the log's timestamp in front). Throws std::runtime_error
// when it lacks requestId or timestamp.
SignatureInputs InputsFromRequestEntry(const std::string& entry);

// The inputs of a submission of documents (their texts) with one operation.
SignatureInputs InputsFromDocuments(std::string requestId, std::string timestamp, const std::string& operation,
                                    const std::vector<std::string>& documents);

// The time of the signature base: timestamp in UTC as "yyyyMMddHHmmss";
// a timestamp without a zone is taken as the local time of this machine.
// Throws std::runtime_error for text that is no such date-time.
std::string SignatureTime(const std::string& timestamp);

// Prints the explanation to out; sha3 gives the upper-case hex SHA3-512 of a
// text. Returns false when a signature in the request differs.
bool ExplainSignature(const SignatureInputs& inputs, const std::string& signKey,
                      const std::function<std::string(const std::string&)>& sha3, std::ostream& out);

}  // namespace kelvo::cli
