#pragma once
// The documents list of a submission and its operation texts, checked before
// anything is logged or sent: the documents list decides the count, every
// document and its operation text must be present, operation texts beyond
// the documents are ignored, and each text must name a member of the
// generation's operation enumeration (EnumerationTexts.h). Failures throw
// MissingArgumentError or api::xml::EnumerationTextError, naming the
// operation and the document's position.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "communication/EnumerationTexts.h"
#include "communication/SignatureBase.h"

namespace kelvo::Communication::Common {

using TextList = std::optional<std::vector<std::optional<std::string>>>;

// The operation of each document, in document order.
template <class OperationType>
std::vector<OperationType> ParseOperations(std::string_view operationName, const TextList& operations,
                                           const TextList& unsecuredxmls) {
  if (!unsecuredxmls) {
    throw MissingArgumentError(std::string(operationName) + ": the documents list (unsecuredxmls) is missing");
  }
  const std::size_t count = unsecuredxmls->size();
  const std::size_t texts = operations ? operations->size() : 0;
  std::vector<OperationType> parsed;
  parsed.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string position = std::to_string(i + 1);
    if (!(*unsecuredxmls)[i]) {
      throw MissingArgumentError(std::string(operationName) + ": document " + position + " is missing");
    }
    if (i >= texts) {
      throw MissingArgumentError(std::string(operationName) + ": document " + position +
                                 " has no operation text (" + std::to_string(count) +
                                 " documents, " + std::to_string(texts) + " operation texts)");
    }
    const std::optional<std::string>& text = (*operations)[i];
    if (!text) {
      throw MissingArgumentError(std::string(operationName) + ": the operation text of document " +
                                 position + " is missing");
    }
    try {
      parsed.push_back(ParseEnumerationText<OperationType>(*text));
    } catch (const api::xml::EnumerationTextError& failure) {
      throw api::xml::EnumerationTextError(std::string(operationName) +
                                           ": the operation text of document " + position + ": " +
                                           failure.what());
    }
  }
  return parsed;
}

// The UTF-8 bytes of a document, as a submission carries them.
inline std::vector<std::uint8_t> DocumentBytes(const std::string& document) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(document.data());
  return std::vector<std::uint8_t>(bytes, bytes + document.size());
}

}  // namespace kelvo::Communication::Common
