/*
 * Reads the communicator settings after applying the process-wide transport settings, and rejects
 * the configuration unless every required key is present.
 */
#include "communication/CommunicatorSettings.h"

#include "communication/ServicePointManagerSetter.h"

namespace kelvo::Communication::Common {

SettingsCollection ReadCommunicatorSettings(const std::string& path,
                                            std::span<const std::string_view> requiredKeys) {
  ServicePointManagerSetter::Initiate();
  SettingsCollection settings = ReadConfigurationFile(path);
  settings.RequireAll(requiredKeys);
  return settings;
}

}  // namespace kelvo::Communication::Common
