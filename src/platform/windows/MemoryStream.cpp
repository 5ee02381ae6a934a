/*
 * Implements the MemoryStream members not defined inline: interface lookup, and a read that
 * consumes text_ from its front.
 */
#include "platform/windows/MemoryStream.h"

#include <algorithm>
#include <cstring>

namespace kelvo::platform::windows {

HRESULT STDMETHODCALLTYPE MemoryStream::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  // Only IUnknown and ISequentialStream are answered, each with an AddRef as COM requires.
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ISequentialStream)) {
    *object = static_cast<ISequentialStream*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE MemoryStream::Read(void* buffer, ULONG size, ULONG* read) {
  const std::size_t count = std::min<std::size_t>(size, text_.size());
  std::memcpy(buffer, text_.data(), count);
  text_.remove_prefix(count);
  if (read != nullptr) *read = static_cast<ULONG>(count);
  // S_FALSE means fewer bytes than asked. Example: 10 asked with 4 left copies 4 and returns
  // S_FALSE; at the end, 0 is read.
  return count < size ? S_FALSE : S_OK;
}

}  // namespace kelvo::platform::windows
