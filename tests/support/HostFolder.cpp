/*
 * Builds a host's configuration as a key-value map and writes it through WorkingFolder.
 * HostSettings gives the API 3.0 defaults. Api2OperationPaths and LegacyHostChanges return
 * SettingChanges that the constructor or Reconfigure apply over the current map. Each application
 * rewrites the configuration from the whole updated map, not just the changes.
 */
#include "support/HostFolder.h"

#include "support/SimulatorProcess.h"

namespace kelvo::test {

// The archive path gets a trailing slash. All other values except osaUri and the two paths are
// fixed test values.
std::map<std::string, std::string> HostSettings(const WorkingFolder& folder, const std::string& osaUri) {
  return {
      {"loggerPath", folder.LogPath().string()},
      {"xmlPath", folder.ArchiveFolder().string() + "/"},
      {"cipherMode", "ECB"},
      {"softwareId", "KELVO-TEST-0000001"},
      {"softwareName", "Kelvo test host"},
      {"softwareOperation", "LOCAL_SOFTWARE"},
      {"softwareMainVersion", "3.0"},
      {"softwareDevName", "Kelvo developers"},
      {"softwareDevContact", "dev@kelvo.example"},
      {"softwareDevCountryCode", "HU"},
      {"softwareDevTaxNumber", "12345676"},
      {"osaUri", osaUri},
      {"operationTokenExchange", SimulatorProcess::OperationPath("tokenExchange")},
      {"operationManageInvoice", SimulatorProcess::OperationPath("manageInvoice")},
      {"operationManageAnnulment", SimulatorProcess::OperationPath("manageAnnulment")},
      {"operationQueryTransactionStatus", SimulatorProcess::OperationPath("queryTransactionStatus")},
      {"operationQueryTaxpayer", SimulatorProcess::OperationPath("queryTaxpayer")},
      {"operationQueryInvoiceData", SimulatorProcess::OperationPath("queryInvoiceData")},
      {"operationQueryInvoiceDigest", SimulatorProcess::OperationPath("queryInvoiceDigest")},
      {"operationQueryInvoiceCheck", SimulatorProcess::OperationPath("queryInvoiceCheck")},
      {"operationQueryInvoiceChainDigest", SimulatorProcess::OperationPath("queryInvoiceChainDigest")},
      {"operationQueryTransactionList", SimulatorProcess::OperationPath("queryTransactionList")},
  };
}

SettingChanges Api2OperationPaths() {
  SettingChanges changes;
  for (const auto& [key, operation] :
       {std::pair{"operationTokenExchange", "tokenExchange"}, std::pair{"operationManageInvoice", "manageInvoice"},
        std::pair{"operationManageAnnulment", "manageAnnulment"},
        std::pair{"operationQueryTransactionStatus", "queryTransactionStatus"},
        std::pair{"operationQueryTaxpayer", "queryTaxpayer"}, std::pair{"operationQueryInvoiceData", "queryInvoiceData"},
        std::pair{"operationQueryInvoiceDigest", "queryInvoiceDigest"},
        std::pair{"operationQueryInvoiceCheck", "queryInvoiceCheck"},
        std::pair{"operationQueryInvoiceChainDigest", "queryInvoiceChainDigest"},
        std::pair{"operationQueryTransactionList", "queryTransactionList"}}) {
    // Each of the ten operation keys that HostSettings sets gets its v2 path. For example,
    // operationQueryTaxpayer becomes "/invoiceService/v2/queryTaxpayer".
    changes[key] = SimulatorProcess::OperationPath(operation, "v2");
  }
  return changes;
}

// Three operation keys get v1 paths, and operationQueryInvoiceStatus, absent from the defaults, is
// added. The other seven operation settings keep their v3 paths unless a caller removes them.
SettingChanges LegacyHostChanges(const std::string& requestVersion) {
  return {
      {"requestVersion", requestVersion},
      {"operationTokenExchange", SimulatorProcess::OperationPath("tokenExchange", "v1")},
      {"operationManageInvoice", SimulatorProcess::OperationPath("manageInvoice", "v1")},
      {"operationQueryInvoiceStatus", SimulatorProcess::OperationPath("queryInvoiceStatus", "v1")},
  };
}

// The WorkingFolder base is already constructed when settings_ is initialised, so HostSettings can
// ask *this for the log and archive paths.
HostFolder::HostFolder(const std::string& osaUri, const SettingChanges& changes)
    : settings_(HostSettings(*this, osaUri)) {
  // Reconfigure always writes the file, so a HostFolder has a configuration file from construction
  // on, even with no changes.
  Reconfigure(changes);
}

void HostFolder::Reconfigure(const SettingChanges& changes) {
  for (const auto& [key, value] : changes) {
    if (value) {
      settings_[key] = *value;
    } else {
      // Erasing a key that is not present does nothing.
      settings_.erase(key);
    }
  }
  WriteConfiguration(ConfigurationEntries(settings_.begin(), settings_.end()));
}

}  // namespace kelvo::test
