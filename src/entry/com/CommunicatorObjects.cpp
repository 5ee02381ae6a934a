/*
 * Implements the taxpayer query of the v3 and v2 classes, the one operation not shared through
 * CommunicatorObject. Both versions read their BSTR arguments with ReadBstr inside the body given
 * to Operation. Operation turns any throw into an HRESULT with error information and returns the
 * result as a new BSTR.
 */
#include "entry/com/CommunicatorObjects.h"

namespace kelvo::entry::com {

HRESULT STDMETHODCALLTYPE V3CommunicatorObject::QueryTaxpayerOperation(BSTR requestId, BSTR login, BSTR password,
                                                                       BSTR taxNumber, BSTR xmlSignkey,
                                                                       BSTR exchangeKey, BSTR transactionId,
                                                                       BSTR softwareId, BSTR queriedTaxNumber,
                                                                       BSTR* result) {
  // The arguments are read inside the lambda, so a bad one throws within Operation's containment.
  // Which bad argument is reported first is not fixed, since C++ leaves the evaluation order of
  // function arguments unspecified.
  return Operation(result, [&] {
    return Get().QueryTaxpayerOperation(
        ReadBstr(requestId, "requestId"), ReadBstr(login, "login"), ReadBstr(password, "password"),
        ReadBstr(taxNumber, "taxNumber"), ReadBstr(xmlSignkey, "xmlSignkey"), ReadBstr(exchangeKey, "exchangeKey"),
        ReadBstr(transactionId, "transactionId"), ReadBstr(softwareId, "softwareId"),
        ReadBstr(queriedTaxNumber, "queriedTaxNumber"));
  });
}

HRESULT STDMETHODCALLTYPE V2CommunicatorObject::QueryTaxpayerOperation(
    BSTR requestId, BSTR login, BSTR password, BSTR taxNumber, BSTR xmlSignkey, BSTR exchangeKey,
    BSTR transactionId, VARIANT_BOOL returnOriginalRequest, BSTR softwareId, BSTR queriedTaxNumber,
    BSTR* result) {
  return Operation(result, [&] {
    // Any VARIANT_BOOL other than VARIANT_FALSE counts as true, not only VARIANT_TRUE.
    return Get().QueryTaxpayerOperation(
        ReadBstr(requestId, "requestId"), ReadBstr(login, "login"), ReadBstr(password, "password"),
        ReadBstr(taxNumber, "taxNumber"), ReadBstr(xmlSignkey, "xmlSignkey"), ReadBstr(exchangeKey, "exchangeKey"),
        ReadBstr(transactionId, "transactionId"), returnOriginalRequest != VARIANT_FALSE,
        ReadBstr(softwareId, "softwareId"), ReadBstr(queriedTaxNumber, "queriedTaxNumber"));
  });
}

}  // namespace kelvo::entry::com
