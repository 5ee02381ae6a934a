/*
 * Builds the API 2.0 envelope for the shared operations of Common::OnlineInvoiceCommunicator. Each
 * call gives the header a fresh UTC timestamp and requestVersion 2.0, and the user block carries
 * the SHA-512 password digest and the signature as bare texts. The taxpayer query drops its extra
 * flag before handing on to the base. The template is instantiated once here, matching the extern
 * declaration in the header.
 */
#include "communication/v2/Communicator.h"

#include <stdexcept>

#include "communication/OnlineInvoiceOperations.h"

namespace kelvo::Communication::Common {
template class OnlineInvoiceCommunicator<v2::Messages>;
}

namespace kelvo::Communication::v2 {

namespace v2api = api::v2;

void Messages::SetRequestStatus(QueryTransactionListRequest& /*request*/, const std::optional<std::string>& text) {
  // Any present text throws, the empty string included; only an absent value passes, and the
  // request then goes out without a status.
  if (text) {
    throw std::invalid_argument("QueryTransactionListOperation: API 2.0 lists transactions of every request "
                                "status; the request status \"" + *text + "\" cannot be sent");
  }
}

void Communicator::FillHeaderType(api::xml::MessageObject& headerType, const Text& requestId) const {
  auto& header = BlockAs<v2api::BasicHeaderType>(headerType, "FillHeaderType");
  header.requestId = requestId;
  // The timestamp is taken at fill time, so each request carries the moment its header was built.
  header.timestamp = api::xml::DateTime::UtcNow();
  header.requestVersion = v2api::RequestVersionType::Item20;
  // Set but not flagged: an API 2.0 request header has no headerVersion element.
  header.headerVersion = v2api::HeaderVersionType::Item10;
  header.headerVersionSpecified = false;
}

void Communicator::FillUserHeaderType(api::xml::MessageObject& userHeaderType, const Text& login,
                                      const Text& taxNumber, const Text& password,
                                      const Text& requestSignature) const {
  auto& user = BlockAs<v2api::UserHeaderType>(userHeaderType, "FillUserHeaderType");
  user.login = login;
  user.taxNumber = taxNumber;
  // Unlike API 3.0, the digest is stored as its bare text, with no algorithm wrapper.
  user.passwordHash = GenerateSHA512Hash(password);
  user.requestSignature = requestSignature;
}

Communicator::Text Communicator::QueryTaxpayerOperation(const Text& requestId, const Text& login,
                                                        const Text& password, const Text& taxNumber,
                                                        const Text& xmlSignkey, const Text& exchangeKey,
                                                        const Text& transactionId,
                                                        bool /*returnOriginalRequest*/,
                                                        const Text& softwareId,
                                                        const Text& queriedTaxNumber) const {
  // returnOriginalRequest is dropped; the other arguments go on in the base class's order.
  return OnlineInvoiceCommunicator::QueryTaxpayerOperation(requestId, login, password, taxNumber, xmlSignkey,
                                                           exchangeKey, transactionId, softwareId,
                                                           queriedTaxNumber);
}

}  // namespace kelvo::Communication::v2
