#include "communication/CommunicatorSettings.h"

#include "communication/ServicePointManagerSetter.h"

namespace kelvo::Communication::Common {

SettingsCollection ReadCommunicatorSettings() {
  ServicePointManagerSetter::Initiate();
  return ReadConfigurationFile(ConfigurationFilePath());
}

ServiceAddress ReadServiceAddress(const SettingsCollection& settings, std::string_view pathKey) {
  return ServiceAddress{settings.Get("osaUri"), settings.Get(pathKey)};
}

}  // namespace kelvo::Communication::Common
