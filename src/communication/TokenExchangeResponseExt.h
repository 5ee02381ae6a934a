#pragma once
// The answer of a token exchange with the decrypted data-exchange token added,
// for the token-exchange answer class of any generation (each generation names
// its own: v3::TokenExchangeResponseExt, v2::TokenExchangeResponseExt).
// The class has no XML naming of its own: it is written with the root element
// TokenExchangeResponseExt in no namespace, the inherited members in their own
// namespaces and decodedExchangeToken, last, in no namespace.
#include <optional>
#include <string>
#include <utility>

#include "api/xml/MemberTable.h"
#include "api/xml/Namespaces.h"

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

}  // namespace kelvo::Communication::Common
