/*
 * Turns an exception in flight into COM's reporting form: an HRESULT chosen by exception type, a
 * message text, and a thread IErrorInfo carrying that text, the ProgID and the interface.
 * ContainFailures ties these together. It clears the thread's last failure and IErrorInfo, runs
 * the body, and on any exception computes the code and message with the rethrow-based helpers. It
 * then either logs the message or remembers it, and sets the error info.
 */
#include "entry/com/ComFailure.h"

#include <new>

#include "api/xml/values/EnumerationHostText.h"
#include "communication/OperationFailure.h"
#include "communication/SignatureBase.h"
#include "entry/Marshal.h"
#include "entry/com/ComText.h"

namespace kelvo::entry::com {

HRESULT CodeOfCurrentException() noexcept {
  try {
    // Rethrows the exception being handled so the clauses below can sort it by type. The first
    // matching clause wins, so ComArgumentError keeps its own code and anything unmatched becomes
    // E_FAIL.
    throw;
  } catch (const ComArgumentError& error) {
    return error.Code();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const ArgumentError&) {
    return E_INVALIDARG;
  } catch (const Communication::Common::MissingArgumentError&) {
    return E_INVALIDARG;
  } catch (const api::xml::EnumerationTextError&) {
    return E_INVALIDARG;
  } catch (...) {
    return E_FAIL;
  }
}

std::string MessageOfCurrentException() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return "Out of memory while running the operation";
  } catch (const std::exception& error) {
    // what() gets its own try, since anything it threw would otherwise leave this noexcept
    // function and end the program.
    try {
      return error.what();
    } catch (...) {
      return {};
    }
  } catch (...) {
    return "Unknown failure while running the operation";
  }
}

HRESULT SetErrorDescription(HRESULT code, std::string_view description, const IID& interfaceId,
                            const wchar_t* progId) noexcept {
  ICreateErrorInfo* create = nullptr;
  // Without an ICreateErrorInfo, nothing is set and only the code is returned.
  if (FAILED(CreateErrorInfo(&create))) return code;
  try {
    const std::wstring text = WideText(description);
    create->SetDescription(const_cast<LPOLESTR>(text.c_str()));
  } catch (...) {  // no memory for the text: the error stays without one
  }
  create->SetSource(const_cast<LPOLESTR>(progId));
  create->SetGUID(interfaceId);
  IErrorInfo* info = nullptr;
  if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
    SetErrorInfo(0, info);
    info->Release();
  }
  create->Release();
  return code;
}

HRESULT ContainFailures(const CallSite& site, const std::function<HRESULT()>& body) noexcept {
  Communication::Common::ForgetLastFailure();
  SetErrorInfo(0, nullptr);
  try {
    return body();
  } catch (...) {
    const HRESULT code = CodeOfCurrentException();
    const std::string message = MessageOfCurrentException();
    if (site.log) {
      site.log(message);  // LogOperationFailure: never throws
    } else {
      Communication::Common::RememberLastFailure(message);
    }
    return SetErrorDescription(code, message, site.interfaceId, site.progId);
  }
}

}  // namespace kelvo::entry::com
