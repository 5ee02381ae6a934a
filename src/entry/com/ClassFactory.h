#pragma once
// The class factory of one COM class: CreateInstance constructs a new
// communicator object (reading the configuration file); a construction that
// fails returns its HRESULT with an IErrorInfo naming the cause, such as the
// missing configuration file. Aggregation is not supported.
#include "entry/com/WindowsCom.h"

#include <atomic>

#include "entry/com/ComClasses.h"

namespace kelvo::entry::com {

class ClassFactory final : public IClassFactory {
 public:
  explicit ClassFactory(const ComClass& served);
  ClassFactory(const ClassFactory&) = delete;
  ClassFactory& operator=(const ClassFactory&) = delete;
  ~ClassFactory();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

 private:
  const ComClass& served_;
  std::atomic<ULONG> references_{1};
};

}  // namespace kelvo::entry::com
