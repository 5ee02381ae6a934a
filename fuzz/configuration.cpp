// The configuration reader on any file content: settings or a
// ConfigurationError, and every setting read is found by its key.
#include "FuzzCheck.h"
#include "communication/ConfigurationFile.h"

using namespace kelvo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const Communication::Common::SettingsCollection settings =
        Communication::Common::ParseConfiguration(fuzz::AsText(data, size), "fuzz.config");
    for (const auto& [key, value] : settings.Entries()) {
      fuzz::Require(settings.Find(key).has_value(), "every key read is found", key);
    }
  } catch (const Communication::Common::ConfigurationError&) {
  }
  return 0;
}
