#include "platform/windows/XmlLiteLibrary.h"

#include <stdexcept>

namespace kelvo::platform::windows {
namespace {

template <class Function>
Function Find(HMODULE module, const char* name) {
  // GetProcAddress returns a generic function pointer; the signature is the
  // one xmllite.h declares.
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

XmlLiteLibrary Load() {
  const HMODULE module = LoadLibraryExW(L"xmllite.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) throw std::runtime_error("XmlLite (xmllite.dll) cannot be loaded");
  XmlLiteLibrary library;
  library.createReader = Find<XmlLiteLibrary::CreateReader>(module, "CreateXmlReader");
  library.createInputWithEncodingName =
      Find<XmlLiteLibrary::CreateInputWithEncodingName>(module, "CreateXmlReaderInputWithEncodingName");
  if (library.createReader == nullptr || library.createInputWithEncodingName == nullptr) {
    throw std::runtime_error("XmlLite (xmllite.dll) lacks CreateXmlReader");
  }
  return library;
}

}  // namespace

const XmlLiteLibrary& XmlLite() {
  static const XmlLiteLibrary library = Load();  // never unloaded: used until the process ends
  return library;
}

}  // namespace kelvo::platform::windows
