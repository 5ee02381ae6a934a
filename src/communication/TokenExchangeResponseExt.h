#pragma once
// The answer of a token exchange with the decrypted data-exchange token added,
// for the token-exchange answer class of any generation (each generation names
// its own: v3::TokenExchangeResponseExt, v2::TokenExchangeResponseExt, and
// TokenExchangeResponseExt of API 1.x).
// The class has no XML naming of its own: it is written with the root element
// TokenExchangeResponseExt in no namespace, the inherited members in their own
// namespaces and decodedExchangeToken, last, in no namespace.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "api/xml/MemberTable.h"
#include "api/xml/Namespaces.h"
#include "communication/TokenDecryption.h"

namespace kelvo::Communication::Common {

template <class TokenExchangeResponse>
struct TokenExchangeResponseExt : TokenExchangeResponse {
  TokenExchangeResponseExt() = default;
  // Copies encodedExchangeToken, header, result, software, tokenValidityFrom
  // and tokenValidityTo of the answer.
  explicit TokenExchangeResponseExt(const TokenExchangeResponse& response) : TokenExchangeResponse(response) {}
  // The same, taking the answer's blocks over instead of copying them.
  explicit TokenExchangeResponseExt(TokenExchangeResponse&& response)
      : TokenExchangeResponse(std::move(response)) {}

  std::optional<std::string> decodedExchangeToken;

  static const api::xml::ClassInfo& Info() {
    namespace xml = api::xml;
    using M = TokenExchangeResponseExt;
    static constexpr xml::MemberInfo members[] = {
        xml::Element<&M::decodedExchangeToken>("decodedExchangeToken")};
    static constexpr auto info = xml::MakeClass<M>("TokenExchangeResponseExt", xml::ns::None, members)
                                     .DerivedFrom(&TokenExchangeResponse::Info);
    return info;
  }
  const api::xml::ClassInfo& GetClassInfo() const override { return Info(); }
};

// Replaces a token-exchange answer of class TokenExchangeResponse by a
// TokenExchangeResponseExt<TokenExchangeResponse> carrying its token
// decrypted under exchangeKey in the mode cipherMode names
// (TokenDecryption.h); leaves every other answer untouched. Throws
// TokenDecryptionError when the token cannot be decrypted.
template <class TokenExchangeResponse>
void ExtendTokenExchangeAnswer(std::unique_ptr<api::xml::MessageObject>& answer,
                               const std::optional<std::string>& exchangeKey, std::string_view cipherMode) {
  using Extended = TokenExchangeResponseExt<TokenExchangeResponse>;
  auto* response = dynamic_cast<TokenExchangeResponse*>(answer.get());
  if (response == nullptr || dynamic_cast<Extended*>(response) != nullptr) {
    return;  // an error answer or another operation's answer
  }
  std::string token = DecryptExchangeToken(response->encodedExchangeToken, exchangeKey, cipherMode);
  auto extended = std::make_unique<Extended>(std::move(*response));
  extended->decodedExchangeToken = std::move(token);
  answer = std::move(extended);
}

}  // namespace kelvo::Communication::Common
