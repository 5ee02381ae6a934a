/*
 * Helpers that every generation shares, each generation passing in its own namespaces.
 * FindOperation finds an operation by its path. ReadEnvelopeIn copies the request's identifier and
 * software block into the envelope.
 */
#include "Generation.h"

#include "ClientState.h"

namespace kelvo::simulator {

// Linear scan that needs an exact, whole-string match and returns the first such entry in table
// order.
const OperationInfo* FindOperation(std::span<const OperationInfo> operations, std::string_view path) {
  for (const OperationInfo& operation : operations) {
    if (operation.path == path) return &operation;
  }
  return nullptr;
}

void ReadEnvelopeIn(RequestEnvelope& envelope, std::string_view headerNs, std::string_view softwareNs) {
  if (const xmlNode* header = Child(envelope.root, headerNs, "header")) {
    // An absent or empty requestId keeps the value the envelope already holds.
    if (auto id = ChildText(header, headerNs, "requestId"); id && !id->empty()) envelope.requestId = *id;
  }
  // When the software element is present, all eight fields are assigned from their children.
  if (const xmlNode* software = Child(envelope.root, softwareNs, "software")) {
    auto& block = envelope.software;
    block.softwareId = Trimmed(ChildText(software, softwareNs, "softwareId"));
    block.softwareName = Trimmed(ChildText(software, softwareNs, "softwareName"));
    block.softwareOperation = Trimmed(ChildText(software, softwareNs, "softwareOperation"));
    block.softwareMainVersion = Trimmed(ChildText(software, softwareNs, "softwareMainVersion"));
    block.softwareDevName = Trimmed(ChildText(software, softwareNs, "softwareDevName"));
    block.softwareDevContact = Trimmed(ChildText(software, softwareNs, "softwareDevContact"));
    // Unlike the six fields above, the country code and tax number are stored without trimming.
    block.softwareDevCountryCode = ChildText(software, softwareNs, "softwareDevCountryCode");
    block.softwareDevTaxNumber = ChildText(software, softwareNs, "softwareDevTaxNumber");
  }
}

}  // namespace kelvo::simulator
