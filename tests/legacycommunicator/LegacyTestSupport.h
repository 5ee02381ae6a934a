#pragma once
// What the legacy communicator tests share beside tests/support: the
// communicator with its test seams opened, a host folder configured for API
// 1.x, and answer bodies of the API 1.x service.
#include <optional>
#include <string>
#include <string_view>

#include "communication/legacy/Communicator.h"
#include "support/ConsoleCapture.h"
#include "support/HostFolder.h"
#include "support/LogEntries.h"
#include "support/ScriptedTransport.h"
#include "support/SimulatorProcess.h"
#include "support/XmlTextSearch.h"

namespace kelvo::test {

// The communicator with its test seams opened, the header's clock too.
class TestLegacyCommunicator : public WithTestSeams<Communication::Communicator> {
 public:
  using Communication::Communicator::SetUtcClock;
};

// A host folder of the legacy communicator: the API 3.0 host settings with
// the API 1.x operation paths and request version, then `changes`.
class LegacyHostFolder : public HostFolder {
 public:
  explicit LegacyHostFolder(const SettingChanges& changes = {}, const std::string& osaUri = kNoServiceUri);
};

// Answer bodies of the API 1.x service (all in /OSA/1.0/api).
std::string LegacyTokenExchangeAnswer(const std::optional<std::string>& encodedTokenBase64);
std::string LegacyManageInvoiceAnswer(std::string_view transactionId);
std::string LegacyStatusAnswer(std::string_view invoiceStatus);
std::string LegacyGeneralErrorAnswer(std::string_view errorCode);
std::string LegacyGeneralExceptionAnswer(std::string_view errorCode);

}  // namespace kelvo::test
