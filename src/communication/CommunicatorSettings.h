#pragma once
// What every communicator reads of the configuration: at construction the
// whole settings section (with the process-wide transport settings put in
// force first), and at each operation the service address and the
// operation's path.
#include <string>
#include <string_view>

#include "communication/ConfigurationFile.h"

namespace kelvo::Communication::Common {

// Applies the transport settings (once per process), then reads the
// configuration file of the current working folder. Throws
// ConfigurationError naming the file when it cannot be read.
SettingsCollection ReadCommunicatorSettings();

// The service address (osaUri) and an operation's path; the request goes to
// their plain concatenation.
struct ServiceAddress {
  std::string uri;
  std::string path;
};

// Throws MissingSettingError naming the key that is missing.
ServiceAddress ReadServiceAddress(const SettingsCollection& settings, std::string_view pathKey);

}  // namespace kelvo::Communication::Common
