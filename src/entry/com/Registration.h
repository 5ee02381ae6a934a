#pragma once
// Registration of the three classes and the type library, as regsvr32 asks
// for it. Registration goes to the machine (HKEY_LOCAL_MACHINE) when the
// caller may write there, else to the calling user (HKEY_CURRENT_USER), so
// regsvr32 works without elevation too. Unregistration removes both.
//
// For each class, under Software\Classes:
//   CLSID\{clsid}                   (default) = ProgID
//   CLSID\{clsid}\InprocServer32    (default) = path of the library,
//                                   ThreadingModel = Both
//   CLSID\{clsid}\ProgID            (default) = ProgID
//   CLSID\{clsid}\TypeLib           (default) = {library id}
//   CLSID\{clsid}\Version           (default) = 1.0
//   <ProgID>\CLSID                  (default) = {clsid}
// and the type library with its interfaces (RegisterTypeLib or
// RegisterTypeLibForUser), so the dual interfaces can be marshalled.
#include "entry/com/WindowsCom.h"

namespace kelvo::entry::com {

enum class RegistrationScope { Machine, User };

// Registers the classes and the type library in scope. Returns S_OK or the
// first failure (E_ACCESSDENIED when scope may not be written).
HRESULT RegisterServer(RegistrationScope scope) noexcept;

// Removes what RegisterServer wrote in scope; what is not there is no failure.
HRESULT UnregisterServer(RegistrationScope scope) noexcept;

}  // namespace kelvo::entry::com
