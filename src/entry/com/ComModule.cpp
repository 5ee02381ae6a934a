/*
 * Finds the file of the module that holds this code, loads the type library embedded in it once
 * per process, and serves each interface's type information from a mutex-guarded cache. It also
 * keeps an atomic count of live objects and factory locks. InterfaceTypeInfo goes through
 * EmbeddedTypeLibrary, which goes through ModulePath, so a failed load makes every lookup null.
 */
#include "entry/com/ComModule.h"

#include <atomic>
#include <map>
#include <mutex>

namespace kelvo::entry::com {

namespace {

std::atomic<long>& ModuleUses() {
  static std::atomic<long> uses{0};
  return uses;
}

// Keeps what the process has loaded from the type library: interfaces are
// looked up once and kept until the process ends.
struct TypeInfoCache {
  std::mutex mutex;
  std::map<std::wstring, ITypeInfo*> byInterface;
};

std::wstring GuidText(const GUID& id) {
  wchar_t text[40] = {};
  StringFromGUID2(id, text, 40);
  return text;
}

}  // namespace

std::wstring ModulePath() {
  HMODULE module = nullptr;
  // Passing the address of ModulePath finds the module holding this code, not the process's
  // executable; the unchanged-refcount flag means the handle needs no FreeLibrary.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ModulePath), &module);
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    // GetModuleFileNameW returns the buffer size when it truncates, so only a shorter length means
    // the whole path fit; otherwise the buffer grows 260, 520, 1040 and the call repeats.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

ITypeLib* EmbeddedTypeLibrary() noexcept {
  static ITypeLib* const library = []() -> ITypeLib* {
    try {
      ITypeLib* loaded = nullptr;
      if (FAILED(LoadTypeLibEx(ModulePath().c_str(), REGKIND_NONE, &loaded))) return nullptr;
      return loaded;
    } catch (...) {
      return nullptr;
    }
  }();
  return library;
}

ITypeInfo* InterfaceTypeInfo(const IID& interfaceId) noexcept {
  static TypeInfoCache cache;
  ITypeLib* library = EmbeddedTypeLibrary();
  if (library == nullptr) return nullptr;
  try {
    const std::lock_guard lock(cache.mutex);
    // operator[] inserts a null entry for a new GUID text, and a failed lookup leaves it null, so
    // that interface is looked up again on the next call.
    ITypeInfo*& info = cache.byInterface[GuidText(interfaceId)];
    if (info == nullptr && FAILED(library->GetTypeInfoOfGuid(interfaceId, &info))) info = nullptr;
    return info;
  } catch (...) {
    return nullptr;
  }
}

void AddModuleUse() noexcept { ++ModuleUses(); }
void ReleaseModuleUse() noexcept { --ModuleUses(); }
bool ModuleInUse() noexcept { return ModuleUses() != 0; }

}  // namespace kelvo::entry::com
