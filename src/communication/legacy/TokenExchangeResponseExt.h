#pragma once
// The API 1.x token exchange answer with the decrypted data-exchange token
// added (communication/TokenExchangeResponseExt.h): root
// TokenExchangeResponseExt in no namespace, the six answer members in
// /OSA/1.0/api, then decodedExchangeToken in no namespace.
#include "api/v1/Messages.h"
#include "communication/TokenExchangeResponseExt.h"

namespace kelvo::Communication {

using TokenExchangeResponseExt = Common::TokenExchangeResponseExt<api::v1::TokenExchangeResponse>;

}  // namespace kelvo::Communication
