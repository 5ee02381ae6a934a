/*
 * Adds to CommunicatorObject the COM methods for technical annulment, invoice data and digest
 * queries, request signatures and SHA-512 and SHA3-512 digests. Each method passes its result
 * pointer and a lambda to the base's Operation. The lambda converts the BSTR, SAFEARRAY, VARIANT
 * and LONG arguments with the Read helpers, giving each one the parameter's name, and then calls
 * the same-named method of the communicator that Get returns. No argument is converted before
 * Operation runs the lambda, because the lambda captures the arguments by reference.
 */
#pragma once
// The operations the API 3.0 and API 2.0 communicators add to
// CommunicatorObject: technical annulment, the invoice data and digest
// queries, both request signatures and the two digests. Their taxpayer
// queries differ and are the classes' own (CommunicatorObjects.h).
#include <cstdint>
#include <optional>
#include <string>

#include "entry/ObjectArguments.h"
#include "entry/com/CommunicatorObject.h"

namespace kelvo::entry::com {

// Interface is the COM interface whose methods are overridden here; ProgId is a wide-string
// pointer used as a template argument; Communicator is the type whose methods do the work and
// whose MessageClasses supply the digest request type.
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
      // LONG is 32 bits on Windows, so the cast of batchIndex to std::int32_t keeps every value.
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
      // An empty invoiceParams counts as none, the same as a null one: both "" and a null BSTR
      // reach ReadInvoiceQueryParams as an empty optional, so no empty XML is parsed.
      if (paramsText && paramsText->empty()) paramsText.reset();
      // The text is parsed into the query parameters of the Communicator's own
      // QueryInvoiceDigestRequest type, so the XML must follow that generation. This runs before
      // any other argument is read.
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
      // The signature is wrapped in std::optional<std::string>, the type this lambda gives
      // Operation; the timestamp arrives as a VARIANT and is read by ReadTimestamp.
      return std::optional<std::string>(Get().GenerateRequestSignature(
          ReadBstr(requestId, "requestId"), ReadTimestamp(timestamp), ReadBstr(xmlSignkey, "xmlSignkey")));
    });
  }

  HRESULT STDMETHODCALLTYPE GenerateRequestSignature_2(BSTR requestId, VARIANT timestamp, BSTR xmlSignkey,
                                                       SAFEARRAY* invoiceElements, BSTR* result) override {
    return Operation(result, [&] {
      // Calls the GenerateRequestSignature overload that also takes the invoice elements, so both
      // COM methods use one communicator method name.
      return std::optional<std::string>(Get().GenerateRequestSignature(
          ReadBstr(requestId, "requestId"), ReadTimestamp(timestamp), ReadBstr(xmlSignkey, "xmlSignkey"),
          ReadStringList(invoiceElements, "invoiceElements")));
    });
  }

  HRESULT STDMETHODCALLTYPE GenerateSHA512Hash(BSTR s, BSTR* result) override {
    // Same wrapping as the signatures; the communicator computes the digest of s.
    return Operation(result, [&] { return std::optional<std::string>(Get().GenerateSHA512Hash(ReadBstr(s, "s"))); });
  }

  HRESULT STDMETHODCALLTYPE GenerateSHA3_512Hash(BSTR s, BSTR* result) override {
    return Operation(result, [&] { return std::optional<std::string>(Get().GenerateSHA3_512Hash(ReadBstr(s, "s"))); });
  }
};

}  // namespace kelvo::entry::com
