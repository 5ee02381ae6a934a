#pragma once
// What the API 3.0 communicator tests share beside the host folder, the XML
// text search, the scripted transport, the log entries and the AES encryption
// of tests/support: a communicator whose transport a test may replace, answer
// bodies, and documents the simulator accepts.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "communication/v3/Communicator.h"
#include "platform/HttpTransport.h"
#include "support/AesEcbEncryption.h"
#include "support/HostFolder.h"
#include "support/LogEntries.h"
#include "support/ScriptedTransport.h"
#include "support/XmlTextSearch.h"

namespace kelvo::test {

// The communicator with the test seams opened.
class TestCommunicator : public Communication::v3::Communicator {
 public:
  using BaseCommunicator::SetHttpTransport;
  using BaseCommunicator::SetLocalClock;
};

std::string Base64(std::string_view bytes);
std::string Base64(const std::vector<std::uint8_t>& bytes);

// Answer bodies of the service.
std::string TokenExchangeAnswer(const std::optional<std::string>& encodedTokenBase64);
std::string TaxpayerAnswer();
std::string GeneralErrorAnswer(std::string_view errorCode);
std::string GeneralExceptionAnswer(std::string_view errorCode);

// An InvoiceData document valid against the service's data schema.
std::string InvoiceDocument(std::string_view number, std::string_view supplierTaxNumber,
                            std::string_view customerTaxNumber);
// An InvoiceAnnulment document valid against the annulment schema.
std::string AnnulmentDocument(std::string_view invoiceNumber);

}  // namespace kelvo::test
