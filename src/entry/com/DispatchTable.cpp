/*
 * Serves IDispatch::Invoke for dual interfaces. Load reads each function's DISPID, vtable offset,
 * parameter types and names from the embedded type library once. Each call then finds the
 * operation, copies and converts the positional arguments to their declared types, and calls the
 * vtable slot directly with DispCallFunc. A wrong argument count, a named argument or a failed
 * conversion is refused with an HRESULT and an IErrorInfo naming the argument. An operation's own
 * failing HRESULT reaches the caller through EXCEPINFO as DISP_E_EXCEPTION. A BSTR is the only
 * result kind handled.
 */
#include "entry/com/DispatchTable.h"

#include <algorithm>

#include "entry/com/ComFailure.h"
#include "entry/com/ComModule.h"
#include "entry/com/ComText.h"

namespace kelvo::entry::com {

namespace {

// The caller's argument copied with references resolved; the conversions
// then work on the copy in place.
class ArgumentCopies {
 public:
  explicit ArgumentCopies(std::size_t count) : values_(count) {
    // Every slot starts as VT_EMPTY, so the destructor's VariantClear is valid even for slots
    // never filled when a call is refused partway.
    for (VARIANT& value : values_) VariantInit(&value);
  }
  ArgumentCopies(const ArgumentCopies&) = delete;
  ArgumentCopies& operator=(const ArgumentCopies&) = delete;
  ~ArgumentCopies() {
    for (VARIANT& value : values_) VariantClear(&value);
  }
  VARIANT& operator[](std::size_t index) { return values_[index]; }

 private:
  std::vector<VARIANT> values_;
};

bool IsMissing(const VARIANT& value) { return V_VT(&value) == VT_EMPTY || V_VT(&value) == VT_NULL; }

bool IsOmitted(const VARIANT& value) {
  // This is how dispatch callers mark an argument they left out.
  return V_VT(&value) == VT_ERROR && V_ERROR(&value) == DISP_E_PARAMNOTFOUND;
}

// A single value that converts to text, a number or a boolean by the usual
// rules: no object, array, record or error.
bool IsScalar(const VARIANT& value) {
  const VARTYPE type = V_VT(&value);
  // VT_ARRAY is a flag combined with the element type, so it is tested by mask before the switch.
  if ((type & VT_ARRAY) != 0) return false;
  switch (type) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_ERROR:
    case VT_DISPATCH:
    case VT_UNKNOWN:
    case VT_RECORD:
      return false;
    default:
      return true;
  }
}

// Converts value in place to the declared parameter type. Returns S_OK, or
// the HRESULT a dispatch caller expects and the reason in *why.
HRESULT ConvertArgument(VARIANT& value, VARTYPE declared, std::string* why) {
  // Checked before the switch, so an omitted argument is refused for every declared type,
  // VT_VARIANT included.
  if (IsOmitted(value)) {
    *why = "is omitted; every argument is required";
    return DISP_E_PARAMNOTOPTIONAL;
  }
  switch (declared) {
    case VT_BSTR:
      if (IsMissing(value)) {
        // Empty or Null becomes a null BSTR, which ReadBstr turns into a missing value.
        VariantClear(&value);
        V_VT(&value) = VT_BSTR;
        V_BSTR(&value) = nullptr;
        return S_OK;
      }
      break;
    case VT_SAFEARRAY:
      if (IsMissing(value)) {
        VariantClear(&value);
        // A missing list becomes a null array, which ReadStringList reads as a missing list.
        V_VT(&value) = VT_ARRAY | VT_BSTR;
        V_ARRAY(&value) = nullptr;
        return S_OK;
      }
      // This also refuses an array variant whose array pointer is null.
      if ((V_VT(&value) & VT_ARRAY) == 0 || V_ARRAY(&value) == nullptr) {
        *why = "is not an array (variant type " + std::to_string(V_VT(&value)) + ")";
        return DISP_E_TYPEMISMATCH;
      }
      if (auto fault = StringArrayFault(V_ARRAY(&value))) {
        *why = *fault;
        return DISP_E_TYPEMISMATCH;
      }
      // The array is passed on unchanged; ReadStringList reads either BSTR or VARIANT elements.
      return S_OK;
    case VT_VARIANT:
      return S_OK;
    default:
      break;
  }
  // For other declared types, Empty or Null is refused here; for example, Empty for a VARIANT_BOOL
  // parameter.
  if (!IsScalar(value)) {
    *why = "has variant type " + std::to_string(V_VT(&value)) + ", which does not convert to type " +
           std::to_string(declared);
    return DISP_E_TYPEMISMATCH;
  }
  // Text is parsed with the invariant locale, since Invoke ignores the caller's LCID; the change
  // is made in place.
  const HRESULT converted = VariantChangeTypeEx(&value, &value, LOCALE_INVARIANT, 0, declared);
  if (FAILED(converted)) *why = "does not convert to type " + std::to_string(declared);
  // Out-of-memory and overflow are kept as they are; any other failure, such as "abc" given for
  // VT_BOOL, becomes DISP_E_TYPEMISMATCH.
  return converted == E_OUTOFMEMORY || converted == DISP_E_OVERFLOW ? converted
         : FAILED(converted)                                        ? DISP_E_TYPEMISMATCH
                                                                    : S_OK;
}

// How DispCallFunc pushes an argument of the declared type: arrays and
// strings as their pointer.
VARTYPE PassedAs(VARTYPE declared) { return declared == VT_SAFEARRAY ? VARTYPE(VT_ARRAY | VT_BSTR) : declared; }

std::string Utf8(BSTR text) {
  try {
    // A name that cannot be converted becomes "?", so one bad name does not fail the table load.
    return ReadBstr(text, "name").value_or("");
  } catch (...) {
    return "?";
  }
}

// The operation's IErrorInfo copied into the EXCEPINFO of a dispatch call.
void FillExcepInfo(EXCEPINFO* excepInfo, HRESULT code) {
  *excepInfo = EXCEPINFO{};
  excepInfo->scode = code;
  IErrorInfo* info = nullptr;
  // GetErrorInfo hands over and clears the thread's error object set by the failing operation;
  // S_FALSE means there was none.
  if (GetErrorInfo(0, &info) == S_OK && info != nullptr) {
    info->GetSource(&excepInfo->bstrSource);
    info->GetDescription(&excepInfo->bstrDescription);
    info->Release();
  }
}

ITypeInfo* VtableViewOf(ITypeInfo* dispatchInfo) {
  HREFTYPE reference = 0;
  ITypeInfo* vtableInfo = nullptr;
  // Index -1 on a dual interface's dispatch type information yields its vtable view, whose
  // descriptions carry the vtable offsets and the retval flags.
  if (FAILED(dispatchInfo->GetRefTypeOfImplType(-1, &reference)) ||
      FAILED(dispatchInfo->GetRefTypeInfo(reference, &vtableInfo))) {
    return nullptr;
  }
  return vtableInfo;
}

}  // namespace

std::optional<DispatchTable> DispatchTable::Load(const IID& interfaceId, const wchar_t* progId) noexcept {
  try {
    ITypeInfo* dispatchInfo = InterfaceTypeInfo(interfaceId);
    // Null here makes DispatchObject answer TYPE_E_CANTLOADLIBRARY.
    if (dispatchInfo == nullptr) return std::nullopt;
    ITypeInfo* vtableInfo = VtableViewOf(dispatchInfo);
    if (vtableInfo == nullptr) return std::nullopt;
    std::vector<Operation> operations = ReadOperations(vtableInfo);
    // Only the copied descriptions are kept, so the vtable view is released.
    vtableInfo->Release();
    return DispatchTable(interfaceId, progId, dispatchInfo, std::move(operations));
  } catch (...) {
    return std::nullopt;
  }
}

std::vector<DispatchTable::Operation> DispatchTable::ReadOperations(ITypeInfo* interfaceInfo) {
  TYPEATTR* attributes = nullptr;
  if (FAILED(interfaceInfo->GetTypeAttr(&attributes))) return {};
  // The count is taken before ReleaseTypeAttr, after which attributes must not be read.
  const WORD count = attributes->cFuncs;
  interfaceInfo->ReleaseTypeAttr(attributes);
  std::vector<Operation> operations;
  for (UINT index = 0; index < count; ++index) {
    FUNCDESC* function = nullptr;
    // A function whose description cannot be read is left out, so its DISPID gets
    // DISP_E_MEMBERNOTFOUND.
    if (FAILED(interfaceInfo->GetFuncDesc(index, &function))) continue;
    Operation operation;
    operation.member = function->memid;
    operation.vtableOffset = function->oVft;
    // names[0] receives the function name and names[1] onward the parameter names, at most 32 in
    // all.
    BSTR names[32] = {};
    UINT named = 0;
    interfaceInfo->GetNames(function->memid, names, 32, &named);
    operation.name = Utf8(names[0]);
    for (SHORT p = 0; p < function->cParams; ++p) {
      const ELEMDESC& parameter = function->lprgelemdescParam[p];
      // The retval is not a dispatch argument: Call appends it as a hidden last pointer, so it is
      // left out of the count that Invoke compares.
      if ((parameter.paramdesc.wParamFlags & PARAMFLAG_FRETVAL) != 0) {
        operation.hasResult = true;
        continue;
      }
      operation.parameters.push_back(parameter.tdesc.vt);
      operation.parameterNames.push_back(static_cast<UINT>(p + 1) < named ? Utf8(names[p + 1]) : "");
    }
    for (UINT n = 0; n < named; ++n) SysFreeString(names[n]);
    interfaceInfo->ReleaseFuncDesc(function);
    operations.push_back(std::move(operation));
  }
  return operations;
}

const DispatchTable::Operation* DispatchTable::Find(DISPID member) const {
  const auto found = std::find_if(operations_.begin(), operations_.end(),
                                  [member](const Operation& operation) { return operation.member == member; });
  return found == operations_.end() ? nullptr : &*found;
}

HRESULT DispatchTable::Refuse(HRESULT code, const std::string& description) const noexcept {
  return SetErrorDescription(code, description, *interfaceId_, progId_);
}

HRESULT DispatchTable::Invoke(IUnknown* self, DISPID member, WORD flags, DISPPARAMS* params, VARIANT* result,
                              EXCEPINFO* excepInfo, UINT* argErr) const noexcept {
  try {
    const Operation* operation = Find(member);
    // Only method calls are served; a caller that sets both the method and property-get flags
    // still passes.
    if (operation == nullptr || (flags & DISPATCH_METHOD) == 0) return DISP_E_MEMBERNOTFOUND;
    if (params == nullptr) return E_INVALIDARG;
    if (params->cNamedArgs != 0) {
      return Refuse(DISP_E_NONAMEDARGS, operation->name + " takes its arguments by position, not by name");
    }
    // The count must match exactly; ManageInvoiceOperation has ten parameters besides its retval,
    // so cArgs must be 10.
    if (params->cArgs != operation->parameters.size()) {
      return Refuse(DISP_E_BADPARAMCOUNT, operation->name + " takes " +
                                              std::to_string(operation->parameters.size()) + " arguments, not " +
                                              std::to_string(params->cArgs));
    }
    return Call(self, *operation, params, result, excepInfo, argErr);
  } catch (...) {
    // Keeps Invoke noexcept: std::bad_alloc and other throws become an HRESULT with error
    // information.
    return Refuse(CodeOfCurrentException(), MessageOfCurrentException());
  }
}

HRESULT DispatchTable::Call(IUnknown* self, const Operation& operation, DISPPARAMS* params, VARIANT* result,
                            EXCEPINFO* excepInfo, UINT* argErr) const {
  const std::size_t count = operation.parameters.size();
  ArgumentCopies arguments(count);
  std::vector<VARTYPE> types(count + 1);
  std::vector<VARIANTARG*> pointers(count + 1);
  for (std::size_t i = 0; i < count; ++i) {
    // With three parameters, i = 0 reads rgvarg[2] and i = 2 reads rgvarg[0].
    const UINT position = static_cast<UINT>(count - 1 - i);  // rgvarg holds the last argument first
    HRESULT status = VariantCopyInd(&arguments[i], &params->rgvarg[position]);
    std::string why = "cannot be read";
    if (SUCCEEDED(status)) status = ConvertArgument(arguments[i], operation.parameters[i], &why);
    if (FAILED(status)) {
      // argErr receives the rgvarg index, as dispatch callers expect, not the 1-based number used
      // in the message.
      if (argErr != nullptr) *argErr = position;
      // For example: "The argument login (number 2) of TokenExchangeOperation is omitted; every
      // argument is required".
      return Refuse(status, "The argument " + operation.parameterNames[i] + " (number " + std::to_string(i + 1) +
                                ") of " + operation.name + " " + why);
    }
    types[i] = PassedAs(operation.parameters[i]);
    pointers[i] = &arguments[i];
  }
  BSTR text = nullptr;
  VARIANT resultPointer;
  VariantInit(&resultPointer);
  // The result travels as a BSTR* held in a by-reference variant that points at text, so the
  // method writes its new BSTR there.
  V_VT(&resultPointer) = VT_BYREF | VT_BSTR;
  V_BSTRREF(&resultPointer) = &text;
  const UINT actuals = static_cast<UINT>(count) + (operation.hasResult ? 1 : 0);
  if (operation.hasResult) {
    types[count] = VT_BYREF | VT_BSTR;
    pointers[count] = &resultPointer;
  }
  VARIANT returned;
  VariantInit(&returned);
  // DispCallFunc calls the function at vtableOffset in self's vtable with stdcall, and VT_ERROR
  // reads the return value as an HRESULT.
  const HRESULT called = DispCallFunc(self, static_cast<ULONG_PTR>(operation.vtableOffset), CC_STDCALL, VT_ERROR,
                                      actuals, types.data(), pointers.data(), &returned);
  // This failure means the call could not be made at all, not that the operation failed.
  if (FAILED(called)) return Refuse(called, "The operation " + operation.name + " could not be called");
  const HRESULT status = V_ERROR(&returned);
  if (FAILED(status)) {
    // Any text written is freed because it will not reach the caller.
    SysFreeString(text);
    if (excepInfo == nullptr) return status;
    FillExcepInfo(excepInfo, status);
    // DISP_E_EXCEPTION tells the caller to read EXCEPINFO; without an EXCEPINFO the operation's
    // own HRESULT is returned.
    return DISP_E_EXCEPTION;
  }
  if (result == nullptr) {
    SysFreeString(text);
    return status;
  }
  VariantInit(result);
  if (operation.hasResult) {
    V_VT(result) = VT_BSTR;
    // The caller's VARIANT takes ownership of text; an operation without a result leaves it
    // VT_EMPTY.
    V_BSTR(result) = text;
  }
  return status;
}

}  // namespace kelvo::entry::com
