/*
 * Writes and removes the COM registration of every class that ComClasses lists, and of the
 * embedded type library, under Software\Classes of HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER as the
 * scope selects. RegisterServer writes each class's keys through WriteClass and then registers the
 * type library. UnregisterServer deletes the class and ProgID trees and then the type library's
 * keys. DllRegisterServer tries the machine first and falls back to the user on an access failure,
 * after removing what the machine attempt wrote; DllUnregisterServer clears both scopes.
 */
#include "entry/com/Registration.h"


#include <string>

#include "entry/com/ComClasses.h"
#include "entry/com/ComModule.h"

// Per-user registration of a type library (oleaut32, Windows Vista on): in
// the import library, not declared by the MinGW headers.
extern "C" {
HRESULT WINAPI RegisterTypeLibForUser(ITypeLib* library, OLECHAR* fullPath, OLECHAR* helpDir);
HRESULT WINAPI UnRegisterTypeLibForUser(REFGUID libraryId, WORD majorVersion, WORD minorVersion, LCID locale,
                                        SYSKIND kind);
}

namespace kelvo::entry::com {

namespace {

constexpr wchar_t kThreadingModel[] = L"Both";
constexpr wchar_t kVersion[] = L"1.0";

HKEY RootOf(RegistrationScope scope) {
  return scope == RegistrationScope::Machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

std::wstring GuidText(const GUID& id) {
  // A braced GUID has 38 characters plus the terminating NUL, so 40 fits. The buffer starts
  // zeroed, so a failed conversion yields an empty string.
  wchar_t text[40] = {};
  StringFromGUID2(id, text, 40);
  return text;
}

std::wstring ClassKey(const ComClass& served) { return L"Software\\Classes\\CLSID\\" + GuidText(served.classId); }

std::wstring ProgIdKey(const ComClass& served) { return std::wstring(L"Software\\Classes\\") + served.progId; }

// Creates key (and its parents) under root and sets one string value (the
// default value when name is null).
LSTATUS WriteValue(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  HKEY opened = nullptr;
  LSTATUS status = RegCreateKeyExW(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                                   nullptr, &opened, nullptr);
  if (status != ERROR_SUCCESS) return status;
  // REG_SZ data is counted in bytes and includes the terminating NUL: for "1.0" that is (3 + 1) *
  // 2 = 8 bytes.
  status = RegSetValueExW(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  // The key is closed whether or not the value was set, and the status of the set is what gets
  // returned.
  RegCloseKey(opened);
  return status;
}

LSTATUS WriteClass(HKEY root, const ComClass& served, const std::wstring& modulePath, const std::wstring& libraryId) {
  const std::wstring key = ClassKey(served);
  const struct {
    std::wstring key;
    const wchar_t* name;
    std::wstring value;
  } values[] = {
      {key, nullptr, served.progId},
      {key + L"\\InprocServer32", nullptr, modulePath},
      {key + L"\\InprocServer32", L"ThreadingModel", kThreadingModel},
      {key + L"\\ProgID", nullptr, served.progId},
      {key + L"\\TypeLib", nullptr, libraryId},
      {key + L"\\Version", nullptr, kVersion},
      {ProgIdKey(served), nullptr, served.progId},
      {ProgIdKey(served) + L"\\CLSID", nullptr, GuidText(served.classId)},
  };
  // Stops at the first value that fails and leaves the ones already written; UnregisterServer
  // deletes the whole CLSID and ProgID trees, partial ones included.
  for (const auto& value : values) {
    const LSTATUS status = WriteValue(root, value.key, value.name, value.value);
    if (status != ERROR_SUCCESS) return status;
  }
  return ERROR_SUCCESS;
}

HRESULT RegisterTypeLibrary(ITypeLib* library, RegistrationScope scope, const std::wstring& modulePath) {
  // Copied because both registration calls take a non-const OLECHAR pointer.
  std::wstring path = modulePath;
  return scope == RegistrationScope::Machine ? RegisterTypeLib(library, path.data(), nullptr)
                                             : RegisterTypeLibForUser(library, path.data(), nullptr);
}

LSTATUS DeleteTree(HKEY root, const std::wstring& key) {
  const LSTATUS status = RegDeleteTreeW(root, key.c_str());
  // A key that is not there counts as removed, so unregistering something never registered
  // succeeds.
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

// Removes the type library's registration in scope: what UnRegisterTypeLib
// removes, and then its keys themselves (the library and the three
// interfaces), since not every oleaut32 removes what it wrote (wine's
// refuses with E_INVALIDARG).
LSTATUS UnregisterTypeLibrary(ITypeLib* library, RegistrationScope scope) {
  TLIBATTR* attributes = nullptr;
  if (FAILED(library->GetLibAttr(&attributes))) return ERROR_INVALID_DATA;
  // The attributes are copied before ReleaseTLibAttr frees them, because the unregistration below
  // reads them afterwards.
  const TLIBATTR kept = *attributes;
  library->ReleaseTLibAttr(attributes);
  if (scope == RegistrationScope::Machine) {
    // The result is ignored; the keys are deleted below either way.
    UnRegisterTypeLib(kept.guid, kept.wMajorVerNum, kept.wMinorVerNum, kept.lcid, kept.syskind);
  } else {
    UnRegisterTypeLibForUser(kept.guid, kept.wMajorVerNum, kept.wMinorVerNum, kept.lcid, kept.syskind);
  }
  LSTATUS status = DeleteTree(RootOf(scope), L"Software\\Classes\\TypeLib\\" + GuidText(kept.guid));
  for (const ComClass& served : ComClasses()) {
    const LSTATUS removed = DeleteTree(RootOf(scope), L"Software\\Classes\\Interface\\" + GuidText(served.interfaceId));
    // Keeps the first failure (the library key's, or else the first interface key's), while the
    // later deletions still run.
    if (status == ERROR_SUCCESS) status = removed;
  }
  return status;
}

}  // namespace

HRESULT RegisterServer(RegistrationScope scope) noexcept {
  try {
    ITypeLib* library = EmbeddedTypeLibrary();
    if (library == nullptr) return TYPE_E_CANTLOADLIBRARY;
    TLIBATTR* attributes = nullptr;
    if (FAILED(library->GetLibAttr(&attributes))) return TYPE_E_CANTLOADLIBRARY;
    const std::wstring libraryId = GuidText(attributes->guid);
    library->ReleaseTLibAttr(attributes);
    const std::wstring modulePath = ModulePath();
    for (const ComClass& served : ComClasses()) {
      const LSTATUS status = WriteClass(RootOf(scope), served, modulePath, libraryId);
      if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
    }
    return RegisterTypeLibrary(library, scope, modulePath);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

HRESULT UnregisterServer(RegistrationScope scope) noexcept {
  try {
    HRESULT first = S_OK;
    // The class keys are deleted before the type library is loaded, so they are removed even when
    // the library cannot be loaded.
    for (const ComClass& served : ComClasses()) {
      for (const std::wstring& key : {ClassKey(served), ProgIdKey(served)}) {
        const LSTATUS status = DeleteTree(RootOf(scope), key);
        if (status != ERROR_SUCCESS && first == S_OK) first = HRESULT_FROM_WIN32(status);
      }
    }
    ITypeLib* library = EmbeddedTypeLibrary();
    if (library == nullptr) return TYPE_E_CANTLOADLIBRARY;
    const LSTATUS status = UnregisterTypeLibrary(library, scope);
    if (status != ERROR_SUCCESS && first == S_OK) first = HRESULT_FROM_WIN32(status);
    return first;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace kelvo::entry::com

// regsvr32: the machine when it may be written, else the calling user.
STDAPI DllRegisterServer() {
  using kelvo::entry::com::RegistrationScope;
  const HRESULT machine = kelvo::entry::com::RegisterServer(RegistrationScope::Machine);
  // These three results mean the machine scope may not be written; any other result, success
  // included, is final.
  if (machine != E_ACCESSDENIED && machine != HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED) &&
      machine != TYPE_E_REGISTRYACCESS) {
    return machine;
  }
  // Its result is ignored; the user registration decides the outcome.
  kelvo::entry::com::UnregisterServer(RegistrationScope::Machine);  // what may have been written there
  return kelvo::entry::com::RegisterServer(RegistrationScope::User);
}

// regsvr32 /u: both places; a place the caller may not write is no failure
// when nothing of ours is there.
STDAPI DllUnregisterServer() {
  using kelvo::entry::com::RegistrationScope;
  const HRESULT user = kelvo::entry::com::UnregisterServer(RegistrationScope::User);
  const HRESULT machine = kelvo::entry::com::UnregisterServer(RegistrationScope::Machine);
  // A machine scope the caller may not touch is not reported. Otherwise a user failure is returned
  // first, and then the machine's result.
  if (machine == E_ACCESSDENIED || machine == HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)) return user;
  return FAILED(user) ? user : machine;
}
