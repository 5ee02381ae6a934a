#pragma once
// The software block every request carries, filled from the configuration
// for the SoftwareType of any generation: softwareId (the caller's one takes
// precedence when present), softwareName, softwareMainVersion,
// softwareDevContact, softwareDevCountryCode, softwareDevName,
// softwareDevTaxNumber and softwareOperation, read in this order. A missing
// key throws MissingSettingError; a softwareOperation naming neither member
// throws ConfigurationError.
#include <optional>
#include <string>

#include "communication/ConfigurationFile.h"
#include "communication/EnumerationTexts.h"

namespace kelvo::Communication::Common {

template <class Software>
void FillSoftwareBlock(Software& software, const SettingsCollection& settings,
                       const std::optional<std::string>& softwareId) {
  using SoftwareOperation = decltype(software.softwareOperation);
  software.softwareId = softwareId ? *softwareId : settings.Get("softwareId");
  software.softwareName = settings.Get("softwareName");
  software.softwareMainVersion = settings.Get("softwareMainVersion");
  software.softwareDevContact = settings.Get("softwareDevContact");
  software.softwareDevCountryCode = settings.Get("softwareDevCountryCode");
  software.softwareDevName = settings.Get("softwareDevName");
  software.softwareDevTaxNumber = settings.Get("softwareDevTaxNumber");
  try {
    software.softwareOperation = ParseEnumerationText<SoftwareOperation>(settings.Get("softwareOperation"));
  } catch (const api::xml::EnumerationTextError& failure) {
    throw ConfigurationError(
        "The setting 'softwareOperation' names neither LOCAL_SOFTWARE nor ONLINE_SERVICE: " +
        std::string(failure.what()));
  }
}

}  // namespace kelvo::Communication::Common
