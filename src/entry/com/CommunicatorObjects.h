#pragma once
// The three COM classes, each a CommunicatorObject over its communicator.
#include "entry/com/WindowsCom.h"
// The interfaces widl generates from Kelvo.Communication.idl.
#include "KelvoCommunicationTypes.h"
#include "communication/legacy/Communicator.h"
#include "communication/v2/Communicator.h"
#include "communication/v3/Communicator.h"
#include "entry/com/CommunicatorObject.h"
#include "entry/com/OnlineInvoiceObject.h"

namespace kelvo::entry::com {

inline constexpr wchar_t kV3ProgId[] = L"Communication.v3.Communicator";
inline constexpr wchar_t kV2ProgId[] = L"Communication.v2.Communicator";
inline constexpr wchar_t kLegacyProgId[] = L"Communication.Communicator";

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
