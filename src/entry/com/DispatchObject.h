#pragma once
// What every COM class of the library shares: reference counting (the
// object is deleted with its last reference and keeps the module loaded
// while it lives), QueryInterface for IUnknown, IDispatch, its dual interface
// and ISupportErrorInfo, and IDispatch through the interface's DispatchTable.
// Interface is the widl-generated dual interface, ProgId the class's name for
// the source of its errors. The object is safe for calls from any thread
// (ThreadingModel "Both").
#include "entry/com/WindowsCom.h"

#include <atomic>
#include <optional>

#include "entry/com/ComModule.h"
#include "entry/com/DispatchTable.h"

namespace kelvo::entry::com {

template <class Interface, const wchar_t* ProgId>
class DispatchObject : public Interface, public ISupportErrorInfo {
 public:
  DispatchObject() { AddModuleUse(); }
  DispatchObject(const DispatchObject&) = delete;
  DispatchObject& operator=(const DispatchObject&) = delete;
  virtual ~DispatchObject() { ReleaseModuleUse(); }

  // ---- IUnknown ------------------------------------------------------------

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == __uuidof(Interface)) {
      *object = static_cast<Interface*>(this);
    } else if (riid == IID_ISupportErrorInfo) {
      *object = static_cast<ISupportErrorInfo*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // ---- ISupportErrorInfo ---------------------------------------------------

  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override {
    return riid == __uuidof(Interface) ? S_OK : S_FALSE;
  }

  // ---- IDispatch -----------------------------------------------------------

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = Table() ? 1 : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
    if (info == nullptr) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    if (!Table()) return TYPE_E_CANTLOADLIBRARY;
    *info = Table()->TypeInfo();
    (*info)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (!Table()) return TYPE_E_CANTLOADLIBRARY;
    return DispGetIDsOfNames(Table()->TypeInfo(), names, count, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) override {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (!Table()) return TYPE_E_CANTLOADLIBRARY;
    return Table()->Invoke(static_cast<Interface*>(this), member, flags, params, result, excepInfo, argErr);
  }

 private:
  static const std::optional<DispatchTable>& Table() {
    static const std::optional<DispatchTable> table = DispatchTable::Load(__uuidof(Interface), ProgId);
    return table;
  }

  std::atomic<ULONG> references_{1};
};

}  // namespace kelvo::entry::com
