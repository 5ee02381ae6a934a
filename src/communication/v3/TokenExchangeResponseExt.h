#pragma once
// The API 3.0 token exchange answer with the decrypted data-exchange token
// added (communication/TokenExchangeResponseExt.h).
#include "api/v3/Messages.h"
#include "communication/TokenExchangeResponseExt.h"

namespace kelvo::Communication::v3 {

using TokenExchangeResponseExt = Common::TokenExchangeResponseExtOf<api::v3::TokenExchangeResponse>;

}  // namespace kelvo::Communication::v3
