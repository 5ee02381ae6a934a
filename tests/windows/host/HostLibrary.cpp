/*
 * Loads the DLL from the test executable's own folder, not through the search path; a failed load
 * throws, so no lookup ever runs on a null module.
 */
#include "windows/host/HostLibrary.h"

#include <stdexcept>

namespace kelvo::test::windows {

HostLibrary::HostLibrary() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  folder.resize(folder.find_last_of(L"\\/") + 1);
  module_ = LoadLibraryW((folder + L"Kelvo.Communication.dll").c_str());
  if (module_ == nullptr) throw std::runtime_error("Kelvo.Communication.dll cannot be loaded");
}

HostLibrary::~HostLibrary() { FreeLibrary(module_); }

}  // namespace kelvo::test::windows
