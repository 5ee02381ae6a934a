#pragma once
// What the library as a COM server knows about itself: its own file, the
// type library embedded in it as a resource, and how many of its objects and
// class-factory locks are alive (DllCanUnloadNow).
#include "entry/com/WindowsCom.h"

#include <string>

namespace kelvo::entry::com {

// The full path of the library file these functions are linked into.
std::wstring ModulePath();

// The embedded type library, loaded once per process and kept (never
// registered by loading). Null when it cannot be loaded.
ITypeLib* EmbeddedTypeLibrary() noexcept;

// The type information of the interface, from the embedded type library.
// Null when it cannot be loaded.
ITypeInfo* InterfaceTypeInfo(const IID& interfaceId) noexcept;

// Objects and class-factory locks alive in this process.
void AddModuleUse() noexcept;
void ReleaseModuleUse() noexcept;
bool ModuleInUse() noexcept;

}  // namespace kelvo::entry::com
