#pragma once
// A COM object holding one communicator, constructed (reading the
// configuration file) when the client creates the object, with the
// operations every generation has: token exchange, invoice submission,
// status query and Logger. Each operation converts its arguments
// (ComText.h), runs the communicator's operation of the same name and
// contains whatever it raises (ComFailure.h):
//   - an error raised before the request reaches the request pipeline (the
//     configuration, an operation or direction text, list lengths, the
//     signature-base log entry, a bad argument) fails the call with an
//     HRESULT and an IErrorInfo holding the library's message;
//   - a failure inside the pipeline is already in the log: the call
//     succeeds with a null result, as the exports return a null pointer.
// Interface is the class's widl-generated dual interface; Communicator any
// communicator class with those operations and LogOperationFailure.
#include "entry/com/WindowsCom.h"

#include <memory>
#include <string>
#include <string_view>

#include "entry/Marshal.h"
#include "entry/com/ComFailure.h"
#include "entry/com/ComText.h"
#include "entry/com/DispatchObject.h"

namespace kelvo::entry::com {

template <class Interface, const wchar_t* ProgId, class Communicator>
class CommunicatorObject : public DispatchObject<Interface, ProgId> {
 public:
  // Reads the configuration file of the current working folder; throws what
  // the communicator's construction throws.
  CommunicatorObject() : communicator_(std::make_unique<const Communicator>()) {}

  HRESULT STDMETHODCALLTYPE TokenExchangeOperation(BSTR requestId, BSTR login, BSTR password, BSTR taxNumber,
                                                   BSTR xmlSignkey, BSTR exchangeKey, BSTR softwareId,
                                                   BSTR* result) override {
    return Operation(result, [&] {
      return communicator_->TokenExchangeOperation(
          ReadBstr(requestId, "requestId"), ReadBstr(login, "login"), ReadBstr(password, "password"),
          ReadBstr(taxNumber, "taxNumber"), ReadBstr(xmlSignkey, "xmlSignkey"),
          ReadBstr(exchangeKey, "exchangeKey"), ReadBstr(softwareId, "softwareId"));
    });
  }

  HRESULT STDMETHODCALLTYPE ManageInvoiceOperation(BSTR requestId, BSTR login, BSTR password, BSTR taxNumber,
                                                   BSTR xmlSignkey, BSTR exchangeKey, BSTR exchangeToken,
                                                   SAFEARRAY* operations, SAFEARRAY* unsecuredxmls,
                                                   BSTR softwareId, BSTR* result) override {
    return Operation(result, [&] {
      return communicator_->ManageInvoiceOperation(
          ReadBstr(requestId, "requestId"), ReadBstr(login, "login"), ReadBstr(password, "password"),
          ReadBstr(taxNumber, "taxNumber"), ReadBstr(xmlSignkey, "xmlSignkey"),
          ReadBstr(exchangeKey, "exchangeKey"), ReadBstr(exchangeToken, "exchangeToken"),
          ReadStringList(operations, "operations"), ReadStringList(unsecuredxmls, "unsecuredxmls"),
          ReadBstr(softwareId, "softwareId"));
    });
  }

  HRESULT STDMETHODCALLTYPE QueryInvoiceStatusOperation(BSTR requestId, BSTR login, BSTR password,
                                                        BSTR taxNumber, BSTR xmlSignkey, BSTR exchangeKey,
                                                        BSTR transactionId, VARIANT_BOOL returnOriginalRequest,
                                                        BSTR softwareId, BSTR* result) override {
    return Operation(result, [&] {
      return communicator_->QueryInvoiceStatusOperation(
          ReadBstr(requestId, "requestId"), ReadBstr(login, "login"), ReadBstr(password, "password"),
          ReadBstr(taxNumber, "taxNumber"), ReadBstr(xmlSignkey, "xmlSignkey"),
          ReadBstr(exchangeKey, "exchangeKey"), ReadBstr(transactionId, "transactionId"),
          returnOriginalRequest != VARIANT_FALSE, ReadBstr(softwareId, "softwareId"));
    });
  }

  HRESULT STDMETHODCALLTYPE Logger(BSTR lines, BSTR path, VARIANT_BOOL showInConsole) override {
    return ContainFailures(Site(), [&] {
      const auto file = ReadBstr(path, "path");
      if (!file) throw ArgumentError("The argument path of Logger is missing");
      communicator_->Logger(ReadBstr(lines, "lines").value_or(""), *file, showInConsole != VARIANT_FALSE);
      return S_OK;
    });
  }

 protected:
  const Communicator& Get() const { return *communicator_; }

  // Runs body, which gives the operation's result string or none, and hands
  // the result to the client as a new BSTR (null for none).
  template <class Body>
  HRESULT Operation(BSTR* result, Body&& body) {
    if (result == nullptr) {
      return SetErrorDescription(E_POINTER, "No place for the result was given", __uuidof(Interface), ProgId);
    }
    *result = nullptr;
    return ContainFailures(Site(), [&] {
      *result = ToBstr(body());
      return S_OK;
    });
  }

 private:
  CallSite Site() const {
    return {__uuidof(Interface), ProgId, [this](std::string_view message) {
              communicator_->LogOperationFailure(message);
            }};
  }

  std::unique_ptr<const Communicator> communicator_;
};

}  // namespace kelvo::entry::com
