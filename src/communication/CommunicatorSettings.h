#pragma once
// What every communicator reads of the configuration at construction: the
// whole settings section, with the process-wide transport settings put in
// force first.
#include <span>
#include <string>
#include <string_view>

#include "communication/ConfigurationFile.h"

namespace kelvo::Communication::Common {

// Applies the transport settings (once per process), then reads the
// configuration file at path (ConfigurationFilePath() for the one of the
// current working folder) and checks that every one of requiredKeys is
// present. Throws ConfigurationError naming the file when it cannot be read,
// MissingSettingError naming every missing key.
SettingsCollection ReadCommunicatorSettings(const std::string& path,
                                            std::span<const std::string_view> requiredKeys);

}  // namespace kelvo::Communication::Common
