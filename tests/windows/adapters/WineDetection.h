#pragma once
// Whether the tests run under wine rather than on Windows: where the two
// differ, the tests pin what each does.
#include <windows.h>

namespace kelvo::test::windows {

inline bool RunningUnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace kelvo::test::windows
