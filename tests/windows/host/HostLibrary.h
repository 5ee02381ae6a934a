#pragma once
// Kelvo.Communication.dll as a 32-bit Windows host sees it: loaded with
// LoadLibrary, functions found by name or ordinal, each called through a
// stdcall pointer while the stack pointer is watched.
#include <windows.h>

#include <cstdint>
#include <string>

namespace kelvo::test::windows {

// The stack pointer of the calling code.
inline std::uintptr_t StackPointer() {
  std::uintptr_t esp = 0;
  asm volatile("movl %%esp, %0" : "=r"(esp));
  return esp;
}

class HostLibrary {
 public:
  // Loads the DLL that lies beside the test program.
  HostLibrary();
  ~HostLibrary();
  HostLibrary(const HostLibrary&) = delete;
  HostLibrary& operator=(const HostLibrary&) = delete;

  FARPROC ByName(const char* name) const { return GetProcAddress(module_, name); }
  FARPROC ByOrdinal(int ordinal) const { return GetProcAddress(module_, MAKEINTRESOURCEA(ordinal)); }

  template <class Function>
  Function Get(const char* name) const {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(ByName(name)));
  }

 private:
  HMODULE module_ = nullptr;
};

// Calls f(args...) and records whether the stack pointer came back where it
// was: a callee that removes the wrong number of argument bytes moves it.
template <class Function, class... Arguments>
auto CallBalanced(bool& balanced, Function f, Arguments... arguments) {
  const std::uintptr_t before = StackPointer();
  auto result = f(arguments...);
  const std::uintptr_t after = StackPointer();
  balanced = before == after;
  return result;
}

}  // namespace kelvo::test::windows
