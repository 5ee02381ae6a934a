// The functions COM calls in an in-process server: DllGetClassObject and
// DllCanUnloadNow (DllRegisterServer and DllUnregisterServer are in
// Registration.cpp). They are exported undecorated by the module-definition
// file.
#include <new>

#include "entry/com/ClassFactory.h"
#include "entry/com/ComClasses.h"
#include "entry/com/ComModule.h"

STDAPI DllGetClassObject(REFCLSID classId, REFIID riid, LPVOID* object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  const kelvo::entry::com::ComClass* served = kelvo::entry::com::FindComClass(classId);
  if (served == nullptr) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new (std::nothrow) kelvo::entry::com::ClassFactory(*served);
  if (factory == nullptr) return E_OUTOFMEMORY;
  const HRESULT found = factory->QueryInterface(riid, object);
  factory->Release();
  return found;
}

STDAPI DllCanUnloadNow() { return kelvo::entry::com::ModuleInUse() ? S_FALSE : S_OK; }
