#pragma once
// The built Kelvo.Communication.so, loaded with dlopen and its exports looked
// up with dlsym, exactly as a host program does. Nothing of the library is
// linked into the test itself.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Kelvo/Communication.h"

namespace kelvo::test {

// Every function the library exports, as X(name).
#define KELVO_ENTRY_FUNCTIONS(X) \
  X(ReleaseResultString) \
  X(KelvoLastErrorText) \
  X(KelvoLastErrorStage) \
  X(KelvoVersion) \
  X(KelvoRewriteDocument) \
  X(TokenExchangeOperation) \
  X(ManageInvoiceOperation) \
  X(ManageInvoiceOperationSingle) \
  X(QueryInvoiceStatusOperation) \
  X(ManageAnnulmentOperation) \
  X(ManageAnnulmentOperationSingle) \
  X(QueryTaxpayerOperation) \
  X(TokenExchangeOperationUtf8) \
  X(ManageInvoiceOperationUtf8) \
  X(ManageInvoiceOperationSingleUtf8) \
  X(QueryInvoiceStatusOperationUtf8) \
  X(ManageAnnulmentOperationUtf8) \
  X(ManageAnnulmentOperationSingleUtf8) \
  X(QueryTaxpayerOperationUtf8) \
  X(KelvoV3Communicator_Create) \
  X(KelvoV3Communicator_CreateFromFile) \
  X(KelvoV3Communicator_Destroy) \
  X(KelvoV3Communicator_TokenExchangeOperation) \
  X(KelvoV3Communicator_ManageInvoiceOperation) \
  X(KelvoV3Communicator_QueryInvoiceStatusOperation) \
  X(KelvoV3Communicator_ManageAnnulmentOperation) \
  X(KelvoV3Communicator_QueryTaxpayerOperation) \
  X(KelvoV3Communicator_QueryInvoiceDataOperation) \
  X(KelvoV3Communicator_QueryInvoiceDigestOperation) \
  X(KelvoV3Communicator_Logger) \
  X(KelvoV3Communicator_GenerateSHA512Hash) \
  X(KelvoV3Communicator_GenerateSHA3_512Hash) \
  X(KelvoV3Communicator_GenerateRequestSignature) \
  X(KelvoV3Communicator_GenerateRequestSignatureWithItems) \
  X(KelvoV2Communicator_Create) \
  X(KelvoV2Communicator_CreateFromFile) \
  X(KelvoV2Communicator_Destroy) \
  X(KelvoV2Communicator_TokenExchangeOperation) \
  X(KelvoV2Communicator_ManageInvoiceOperation) \
  X(KelvoV2Communicator_QueryInvoiceStatusOperation) \
  X(KelvoV2Communicator_ManageAnnulmentOperation) \
  X(KelvoV2Communicator_QueryTaxpayerOperation) \
  X(KelvoV2Communicator_QueryInvoiceDataOperation) \
  X(KelvoV2Communicator_QueryInvoiceDigestOperation) \
  X(KelvoV2Communicator_Logger) \
  X(KelvoV2Communicator_GenerateSHA512Hash) \
  X(KelvoV2Communicator_GenerateSHA3_512Hash) \
  X(KelvoV2Communicator_GenerateRequestSignature) \
  X(KelvoV2Communicator_GenerateRequestSignatureWithItems) \
  X(KelvoLegacyCommunicator_Create) \
  X(KelvoLegacyCommunicator_CreateFromFile) \
  X(KelvoLegacyCommunicator_Destroy) \
  X(KelvoLegacyCommunicator_TokenExchangeOperation) \
  X(KelvoLegacyCommunicator_ManageInvoiceOperation) \
  X(KelvoLegacyCommunicator_QueryInvoiceStatusOperation) \
  X(KelvoLegacyCommunicator_Logger)

struct EntryLibrary {
#define KELVO_ENTRY_FUNCTION(name) decltype(&::name) name = nullptr;
  KELVO_ENTRY_FUNCTIONS(KELVO_ENTRY_FUNCTION)
#undef KELVO_ENTRY_FUNCTION

  // The names looked up above: everything the library may export.
  static const std::vector<std::string>& PublicNames();

  std::shared_ptr<void> handle;
};

std::filesystem::path EntryLibraryPath();

// The library, loaded once per test process; fails the calling test when it
// cannot be loaded or an export is missing.
const EntryLibrary& Library();

// Takes ownership of a result string: a copy of it, or nothing for null.
std::optional<std::string> Take(const EntryLibrary& library, char* result);

// The calling thread's last contained failure, or nothing.
std::optional<std::string> LastError(const EntryLibrary& library);

}  // namespace kelvo::test
