#pragma once
// The three COM classes: each holds one communicator, constructed (reading
// the configuration file) when the client creates the object, and offers
// its public operations on the class's dual interface. Every operation
// converts its arguments (ComText.h), runs the communicator's operation of
// the same name and contains whatever it raises (ComFailure.h):
//   - an error raised before the request reaches the request pipeline (the
//     configuration, an operation or direction text, list lengths, the
//     signature-base log entry, a bad argument) fails the call with an
//     HRESULT and an IErrorInfo holding the library's message;
//   - a failure inside the pipeline is already in the log: the call
//     succeeds with a null result, as the exports return a null pointer.
#include <memory>
#include <string>
#include <string_view>

#include "entry/com/WindowsCom.h"
// The interfaces widl generates from Kelvo.Communication.idl.
#include "KelvoCommunicationTypes.h"
#include "communication/legacy/Communicator.h"
#include "communication/v2/Communicator.h"
#include "communication/v3/Communicator.h"
#include "entry/Marshal.h"
#include "entry/ObjectArguments.h"
#include "entry/com/ComFailure.h"
#include "entry/com/ComText.h"
#include "entry/com/DispatchObject.h"

namespace kelvo::entry::com {

inline constexpr wchar_t kV3ProgId[] = L"Communication.v3.Communicator";
inline constexpr wchar_t kV2ProgId[] = L"Communication.v2.Communicator";
inline constexpr wchar_t kLegacyProgId[] = L"Communication.Communicator";

// The operations every generation has: token exchange, invoice submission,
// status query, Logger.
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

// The operations the API 3.0 and API 2.0 communicators add; their taxpayer
// queries differ and are the classes' own.
template <class Interface, const wchar_t* ProgId, class Communicator>
class OnlineInvoiceObject : public CommunicatorObject<Interface, ProgId, Communicator> {
 protected:
  using Base = CommunicatorObject<Interface, ProgId, Communicator>;
  using Base::Get;
  using Base::Operation;

 public:
  HRESULT STDMETHODCALLTYPE ManageAnnulmentOperation(BSTR requestId, BSTR login, BSTR password, BSTR taxNumber,
                                                     BSTR xmlSignkey, BSTR exchangeKey, BSTR exchangeToken,
                                                     SAFEARRAY* operations, SAFEARRAY* unsecuredxmls,
                                                     BSTR softwareId, BSTR* result) override {
    return Operation(result, [&] {
      return Get().ManageAnnulmentOperation(
          ReadBstr(requestId, "requestId"), ReadBstr(login, "login"), ReadBstr(password, "password"),
          ReadBstr(taxNumber, "taxNumber"), ReadBstr(xmlSignkey, "xmlSignkey"),
          ReadBstr(exchangeKey, "exchangeKey"), ReadBstr(exchangeToken, "exchangeToken"),
          ReadStringList(operations, "operations"), ReadStringList(unsecuredxmls, "unsecuredxmls"),
          ReadBstr(softwareId, "softwareId"));
    });
  }

  HRESULT STDMETHODCALLTYPE QueryInvoiceDataOperation(BSTR requestId, BSTR login, BSTR password, BSTR taxNumber,
                                                      BSTR xmlSignkey, BSTR softwareId, BSTR invoiceNumber,
                                                      BSTR invoiceDirection, BSTR supplierTaxNumber,
                                                      LONG batchIndex, BSTR* result) override {
    return Operation(result, [&] {
      return Get().QueryInvoiceDataOperation(
          ReadBstr(requestId, "requestId"), ReadBstr(login, "login"), ReadBstr(password, "password"),
          ReadBstr(taxNumber, "taxNumber"), ReadBstr(xmlSignkey, "xmlSignkey"),
          ReadBstr(softwareId, "softwareId"), ReadBstr(invoiceNumber, "invoiceNumber"),
          ReadBstr(invoiceDirection, "invoiceDirection"), ReadBstr(supplierTaxNumber, "supplierTaxNumber"),
          static_cast<std::int32_t>(batchIndex));
    });
  }

  // invoiceParams: the XML text of an invoiceQueryParams element of the
  // communicator's generation; empty or null for none.
  HRESULT STDMETHODCALLTYPE QueryInvoiceDigestOperation(BSTR requestId, BSTR login, BSTR password,
                                                        BSTR taxNumber, BSTR xmlSignkey, BSTR softwareId,
                                                        BSTR invoiceDirection, LONG page, BSTR invoiceParams,
                                                        BSTR* result) override {
    using DigestRequest = typename Communicator::MessageClasses::QueryInvoiceDigestRequest;
    return Operation(result, [&] {
      auto paramsText = ReadBstr(invoiceParams, "invoiceParams");
      if (paramsText && paramsText->empty()) paramsText.reset();
      const auto params = ReadInvoiceQueryParams<DigestRequest>(paramsText);
      return Get().QueryInvoiceDigestOperation(
          ReadBstr(requestId, "requestId"), ReadBstr(login, "login"), ReadBstr(password, "password"),
          ReadBstr(taxNumber, "taxNumber"), ReadBstr(xmlSignkey, "xmlSignkey"),
          ReadBstr(softwareId, "softwareId"), ReadBstr(invoiceDirection, "invoiceDirection"),
          static_cast<std::int32_t>(page), params);
    });
  }

  HRESULT STDMETHODCALLTYPE GenerateRequestSignature(BSTR requestId, VARIANT timestamp, BSTR xmlSignkey,
                                                     BSTR* result) override {
    return Operation(result, [&] {
      return std::optional<std::string>(Get().GenerateRequestSignature(
          ReadBstr(requestId, "requestId"), ReadTimestamp(timestamp), ReadBstr(xmlSignkey, "xmlSignkey")));
    });
  }

  HRESULT STDMETHODCALLTYPE GenerateRequestSignature_2(BSTR requestId, VARIANT timestamp, BSTR xmlSignkey,
                                                       SAFEARRAY* invoiceElements, BSTR* result) override {
    return Operation(result, [&] {
      return std::optional<std::string>(Get().GenerateRequestSignature(
          ReadBstr(requestId, "requestId"), ReadTimestamp(timestamp), ReadBstr(xmlSignkey, "xmlSignkey"),
          ReadStringList(invoiceElements, "invoiceElements")));
    });
  }

  HRESULT STDMETHODCALLTYPE GenerateSHA512Hash(BSTR s, BSTR* result) override {
    return Operation(result, [&] { return std::optional<std::string>(Get().GenerateSHA512Hash(ReadBstr(s, "s"))); });
  }

  HRESULT STDMETHODCALLTYPE GenerateSHA3_512Hash(BSTR s, BSTR* result) override {
    return Operation(result, [&] { return std::optional<std::string>(Get().GenerateSHA3_512Hash(ReadBstr(s, "s"))); });
  }
};

// Communication.v3.Communicator
class V3CommunicatorObject final
    : public OnlineInvoiceObject<IV3Communicator, kV3ProgId, Communication::v3::Communicator> {
 public:
  HRESULT STDMETHODCALLTYPE QueryTaxpayerOperation(BSTR requestId, BSTR login, BSTR password, BSTR taxNumber,
                                                   BSTR xmlSignkey, BSTR exchangeKey, BSTR transactionId,
                                                   BSTR softwareId, BSTR queriedTaxNumber,
                                                   BSTR* result) override;
};

// Communication.v2.Communicator: its taxpayer query takes returnOriginalRequest
// between transactionId and softwareId, and does not use it.
class V2CommunicatorObject final
    : public OnlineInvoiceObject<IV2Communicator, kV2ProgId, Communication::v2::Communicator> {
 public:
  HRESULT STDMETHODCALLTYPE QueryTaxpayerOperation(BSTR requestId, BSTR login, BSTR password, BSTR taxNumber,
                                                   BSTR xmlSignkey, BSTR exchangeKey, BSTR transactionId,
                                                   VARIANT_BOOL returnOriginalRequest, BSTR softwareId,
                                                   BSTR queriedTaxNumber, BSTR* result) override;
};

// Communication.Communicator, the legacy API 1.x communicator.
class LegacyCommunicatorObject final
    : public CommunicatorObject<ILegacyCommunicator, kLegacyProgId, Communication::Communicator> {};

}  // namespace kelvo::entry::com
