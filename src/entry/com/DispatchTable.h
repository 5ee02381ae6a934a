#pragma once
// Late binding for the dual interfaces: IDispatch::Invoke read from the type
// library. Each operation's dispatch number, vtable slot and parameter types
// come from the interface's type information; Invoke converts the caller's
// VARIANTs to the declared types and calls the same vtable slot an
// early-bound client calls, so both ways run one implementation.
//
// Conversions (after references, VT_BYREF, are resolved):
//   BSTR         a string as it is; Empty or Null as a missing value; numbers,
//                dates and booleans as their text (invariant locale)
//   SAFEARRAY    an array of strings, or an array of VARIANTs each holding a
//                string (what VBScript's Array() gives); Empty or Null as a
//                missing list; one dimension only
//   long, VARIANT_BOOL   any value that converts (Empty and Null do not)
//   VARIANT      as it is
// A value that does not convert fails with DISP_E_TYPEMISMATCH and the
// argument's position in *argErr; a wrong number of arguments with
// DISP_E_BADPARAMCOUNT; an omitted argument with DISP_E_PARAMNOTOPTIONAL;
// named arguments with DISP_E_NONAMEDARGS. Each of these also sets an
// IErrorInfo describing it. An operation that fails returns
// DISP_E_EXCEPTION with its IErrorInfo copied into *excepInfo.
#include "entry/com/WindowsCom.h"

#include <optional>
#include <string>
#include <vector>

namespace kelvo::entry::com {

class DispatchTable {
 public:
  // The table of the interface, read from the embedded type library; none
  // when its type information cannot be loaded.
  static std::optional<DispatchTable> Load(const IID& interfaceId, const wchar_t* progId) noexcept;

  // The interface's dispatch type information (GetTypeInfo, GetIDsOfNames).
  ITypeInfo* TypeInfo() const { return dispatchInfo_; }

  // Dispatches a call to the interface pointer self, whose vtable is the
  // interface's.
  HRESULT Invoke(IUnknown* self, DISPID member, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excepInfo, UINT* argErr) const noexcept;

 private:
  struct Operation {
    MEMBERID member = DISPID_UNKNOWN;
    SHORT vtableOffset = 0;
    std::string name;
    std::vector<VARTYPE> parameters;  // without the [out, retval] result
    std::vector<std::string> parameterNames;
    bool hasResult = false;
  };

  DispatchTable(const IID& interfaceId, const wchar_t* progId, ITypeInfo* dispatchInfo,
                std::vector<Operation> operations)
      : interfaceId_(&interfaceId), progId_(progId), dispatchInfo_(dispatchInfo),
        operations_(std::move(operations)) {}

  static std::vector<Operation> ReadOperations(ITypeInfo* interfaceInfo);
  const Operation* Find(DISPID member) const;
  HRESULT Call(IUnknown* self, const Operation& operation, DISPPARAMS* params, VARIANT* result,
               EXCEPINFO* excepInfo, UINT* argErr) const;
  HRESULT Refuse(HRESULT code, const std::string& description) const noexcept;

  const IID* interfaceId_;
  const wchar_t* progId_;
  ITypeInfo* dispatchInfo_;  // kept for the process's lifetime, as the type library
  std::vector<Operation> operations_;
};

}  // namespace kelvo::entry::com
