/*
 * Opens the built library once per process and fills each EntryLibrary pointer by name from the
 * same X-macro list that declares them, so the declarations, the lookups and PublicNames always
 * match.
 */
#include "EntryLibrary.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/TestPaths.h"

namespace kelvo::test {
namespace {

template <class Function>
void Resolve(void* handle, const char* name, Function& function) {
  // Throwing unwinds Load, and the handle set just before then closes the library, so no
  // half-filled EntryLibrary is ever returned.
  function = reinterpret_cast<Function>(::dlsym(handle, name));
  if (function == nullptr) throw std::runtime_error(std::string("export missing: ") + name);
}

EntryLibrary Load() {
  EntryLibrary library;
  void* raw = ::dlopen(EntryLibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  if (raw == nullptr) throw std::runtime_error(std::string("dlopen failed: ") + ::dlerror());
  library.handle = std::shared_ptr<void>(raw, [](void* h) { ::dlclose(h); });
#define KELVO_RESOLVE(name) Resolve(raw, #name, library.name);
  KELVO_ENTRY_FUNCTIONS(KELVO_RESOLVE)
#undef KELVO_RESOLVE
  return library;
}

}  // namespace

const std::vector<std::string>& EntryLibrary::PublicNames() {
#define KELVO_NAME(name) #name,
  static const std::vector<std::string> names = {KELVO_ENTRY_FUNCTIONS(KELVO_NAME)};
#undef KELVO_NAME
  return names;
}

std::filesystem::path EntryLibraryPath() { return BinaryDir() / "Kelvo.Communication.so"; }

const EntryLibrary& Library() {
  // If Load throws, the static stays uninitialised and the next call tries again.
  static const EntryLibrary library = Load();
  return library;
}

std::optional<std::string> Take(const EntryLibrary& library, char* result) {
  if (result == nullptr) return std::nullopt;
  // Copied before release, because the text belongs to the library and ReleaseResultString frees
  // it.
  std::string copy(result);
  library.ReleaseResultString(result);
  return copy;
}

std::optional<std::string> LastError(const EntryLibrary& library) {
  return Take(library, library.KelvoLastErrorText());
}

}  // namespace kelvo::test
