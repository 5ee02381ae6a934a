#pragma once
// The boundary of every COM call: whatever a call raises is caught here and
// becomes a failed HRESULT with an IErrorInfo whose description is the
// library's message (what Err.Description shows in Visual Basic). The failure
// is also written to the log through the communicator, when there is one,
// and kept as the calling thread's last failure, as for the exports.
// Nothing escapes to the host.
#include "entry/com/WindowsCom.h"

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kelvo::entry::com {

// An argument COM refuses by its type or shape, with the HRESULT a COM
// client expects for it (DISP_E_TYPEMISMATCH, E_INVALIDARG...).
class ComArgumentError : public std::runtime_error {
 public:
  ComArgumentError(HRESULT code, const std::string& message) : std::runtime_error(message), code_(code) {}
  HRESULT Code() const { return code_; }

 private:
  HRESULT code_;
};

// Where a failure is reported: the interface and class of the call, and how
// to log it (empty when no communicator exists).
struct CallSite {
  const IID& interfaceId;
  const wchar_t* progId;
  std::function<void(std::string_view)> log;
};

// The HRESULT for the exception being handled: the code of a
// ComArgumentError, E_INVALIDARG for an argument the library refuses (a
// missing list, an operation text naming no member), E_OUTOFMEMORY, else
// E_FAIL. Call it inside a catch block only.
HRESULT CodeOfCurrentException() noexcept;
// The message of the exception being handled.
std::string MessageOfCurrentException() noexcept;

// Sets the calling thread's IErrorInfo: description, source (the ProgID) and
// interface. Returns code.
HRESULT SetErrorDescription(HRESULT code, std::string_view description, const IID& interfaceId,
                            const wchar_t* progId) noexcept;

// Runs body (returning an HRESULT) and contains what it raises: logged
// through site.log, remembered as the thread's last failure, returned as an
// HRESULT with IErrorInfo. The thread's last failure and IErrorInfo are
// cleared first, so nothing stale is left after a call that succeeded.
HRESULT ContainFailures(const CallSite& site, const std::function<HRESULT()>& body) noexcept;

}  // namespace kelvo::entry::com
