#include "communication/CommunicatorSettings.h"

#include "communication/ServicePointManagerSetter.h"

namespace kelvo::Communication::Common {

SettingsCollection ReadCommunicatorSettings(std::span<const std::string_view> requiredKeys) {
  ServicePointManagerSetter::Initiate();
  SettingsCollection settings = ReadConfigurationFile(ConfigurationFilePath());
  settings.RequireAll(requiredKeys);
  return settings;
}

}  // namespace kelvo::Communication::Common
