// The example configurations for the service's test and production systems
// (examples/configuration/) are complete: a communicator needs no key they
// lack, and both name every operation path alike.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "communication/ConfigurationFile.h"
#include "support/TestPaths.h"

namespace kelvo::test {
namespace {

using Communication::Common::ReadConfigurationFile;
using Communication::Common::SettingsCollection;

// Every settings key an operation reads. RequireAll fails if either example lacks any of them.
constexpr std::string_view kEveryKeyAnOperationNeeds[] = {
    "loggerPath", "xmlPath", "cipherMode", "softwareId", "softwareName", "softwareOperation",
    "softwareMainVersion", "softwareDevName", "softwareDevContact", "softwareDevCountryCode",
    "softwareDevTaxNumber", "osaUri", "operationTokenExchange", "operationManageInvoice",
    "operationManageAnnulment", "operationQueryTransactionStatus", "operationQueryTaxpayer",
    "operationQueryInvoiceData", "operationQueryInvoiceDigest", "operationQueryInvoiceCheck",
    "operationQueryInvoiceChainDigest", "operationQueryTransactionList"};

// Reads an example configuration from the source tree, so the check does not depend on the working
// folder.
SettingsCollection Example(const std::string& name) {
  return ReadConfigurationFile((SourceDir() / "examples/configuration" / name).string());
}

TEST(ExampleConfiguration, TestAndProductionSystemsAreCompleteAndDifferOnlyInTheBaseAddress) {
  const SettingsCollection testSystem = Example("test-system.config");
  const SettingsCollection production = Example("production.config");
  // Both files must hold the full key set, or a communicator built from either would miss a
  // setting.
  EXPECT_NO_THROW(testSystem.RequireAll(kEveryKeyAnOperationNeeds));
  EXPECT_NO_THROW(production.RequireAll(kEveryKeyAnOperationNeeds));

  // Only the base address may differ; these two expectations pin it for each system.
  EXPECT_EQ(testSystem["osaUri"], "https://api-test.onlineszamla.nav.gov.hu/invoiceService/v3");
  EXPECT_EQ(production["osaUri"], "https://api.onlineszamla.nav.gov.hu/invoiceService/v3");
  // Equal sizes plus the loop below show that the production file has no key the test-system file
  // lacks. Every shared key except the base address must also have the same value.
  ASSERT_EQ(testSystem.Size(), production.Size());
  for (const auto& [key, value] : testSystem.Entries()) {
    if (key != "osaUri") {
      EXPECT_EQ(production[key], value) << key;
    }
  }
  // Operation paths are relative and are appended to the base address, so they start with a slash.
  EXPECT_EQ(testSystem["operationQueryInvoiceDigest"], "/queryInvoiceDigest");
}

}  // namespace
}  // namespace kelvo::test
