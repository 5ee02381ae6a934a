// The parts of ExclusiveAppendFile that every platform shares.
#include "platform/FileLock.h"

namespace kelvo::platform {

void ExclusiveAppendFile::AppendEntry(std::string_view bytes) {
  const std::string_view pieces[] = {bytes};
  AppendEntry(pieces);
}

void AppendEntryExclusively(const std::string& path, std::span<const std::string_view> pieces,
                            std::chrono::milliseconds lockWait) {
  ExclusiveAppendFile file(path, lockWait);
  file.AppendEntry(pieces);
}

}  // namespace kelvo::platform
