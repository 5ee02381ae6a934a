#pragma once
// A read-only COM stream over text the caller keeps alive, so that XmlLite
// reads a document where it lies instead of from a copy.
#include <string_view>

#include "platform/windows/WindowsHeaders.h"

#include <objidl.h>

namespace kelvo::platform::windows {

// COM interfaces have no virtual destructor by design: objects are released
// through Release, never deleted through an interface pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class MemoryStream final : public ISequentialStream {
 public:
  explicit MemoryStream(std::string_view text) : text_(text) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  // The stream lives on the caller's stack: counting is kept for COM's
  // rules, but the count never frees it.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override { return --references_; }
  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override;
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }

 private:
  std::string_view text_;
  ULONG references_ = 1;
};
#pragma GCC diagnostic pop

}  // namespace kelvo::platform::windows
