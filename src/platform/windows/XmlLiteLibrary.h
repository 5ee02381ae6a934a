#pragma once
// xmllite.dll, loaded once per process: mingw-w64 has its header but no
// import library, and loading it by name keeps the DLL free of a link-time
// dependency on it.
#include "platform/windows/WindowsHeaders.h"

#include <objidl.h>
#include <xmllite.h>

namespace kelvo::platform::windows {

struct XmlLiteLibrary {
  using CreateReader = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);
  using CreateInputWithEncodingName = HRESULT(WINAPI*)(IUnknown*, IMalloc*, LPCWSTR, BOOL, LPCWSTR,
                                                        IXmlReaderInput**);
  CreateReader createReader = nullptr;
  CreateInputWithEncodingName createInputWithEncodingName = nullptr;
};

// Throws std::runtime_error when xmllite.dll or its functions are missing.
const XmlLiteLibrary& XmlLite();

// The interface identifier of IXmlReader (mingw-w64 offers no library that
// defines it).
inline constexpr IID kIidXmlReader = {0x7279FC81, 0x709D, 0x4095, {0xB6, 0x3D, 0x69, 0xFE, 0x4B, 0x0D, 0x90, 0x30}};

}  // namespace kelvo::platform::windows
