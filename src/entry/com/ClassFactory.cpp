/*
 * A COM class factory bound to one ComClass entry. It keeps its own atomic reference count,
 * starting at one, and counts a module use from construction to destruction. CreateInstance builds
 * the object through the entry's create function inside ContainFailures, then asks that object for
 * the requested interface.
 */
#include "entry/com/ClassFactory.h"

#include "entry/com/ComFailure.h"
#include "entry/com/ComModule.h"

namespace kelvo::entry::com {

ClassFactory::ClassFactory(const ComClass& served) : served_(served) { AddModuleUse(); }

ClassFactory::~ClassFactory() { ReleaseModuleUse(); }

HRESULT STDMETHODCALLTYPE ClassFactory::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (riid != IID_IUnknown && riid != IID_IClassFactory) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  *object = static_cast<IClassFactory*>(this);
  AddRef();
  return S_OK;
}

ULONG STDMETHODCALLTYPE ClassFactory::AddRef() { return ++references_; }

ULONG STDMETHODCALLTYPE ClassFactory::Release() {
  const ULONG left = --references_;
  // left is taken before the delete, so no member is read after the object is gone.
  if (left == 0) delete this;
  return left;
}

HRESULT STDMETHODCALLTYPE ClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  IDispatch* created = nullptr;
  const CallSite site{IID_IClassFactory, served_.progId, {}};
  const HRESULT constructed = ContainFailures(site, [&] {
    created = served_.create();
    return S_OK;
  });
  if (FAILED(constructed)) return constructed;
  // The new object arrives with one reference. QueryInterface adds the caller's, and the Release
  // below drops the creator's, so when the lookup fails the object is destroyed.
  const HRESULT found = created->QueryInterface(riid, object);
  created->Release();
  return found;
}

HRESULT STDMETHODCALLTYPE ClassFactory::LockServer(BOOL lock) {
  if (lock) {
    AddModuleUse();
  } else {
    ReleaseModuleUse();
  }
  return S_OK;
}

}  // namespace kelvo::entry::com
