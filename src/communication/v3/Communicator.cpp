/*
 * Builds the API 3.0 envelope and the API 3.0 request parts for Common::OnlineInvoiceCommunicator.
 * The header gets versions 3.0 and 1.0 and a fresh UTC timestamp, and the user digests are wrapped
 * with their algorithm name. The transaction list gets a checked request status, and documents
 * that declare themselves the electronic invoice get an electronic invoice hash. The template is
 * instantiated once here, for the extern declaration in the header.
 */
#include "communication/v3/Communicator.h"

#include <utility>

#include "api/xml/Namespaces.h"
#include "communication/CompletenessIndicator.h"
#include "communication/OnlineInvoiceOperations.h"
#include "communication/OperationHash.h"

namespace kelvo::Communication::Common {
template class OnlineInvoiceCommunicator<v3::Messages>;
}

namespace kelvo::Communication::v3 {

namespace v3api = api::v3;

namespace {

constexpr std::string_view kRequestVersion = "3.0";
constexpr std::string_view kHeaderVersion = "1.0";
constexpr std::string_view kPasswordHashType = "SHA-512";
constexpr std::string_view kSignatureType = "SHA3-512";

// Pairs an algorithm name with a digest text; an empty optional leaves Value without a value.
v3api::CryptoType Crypto(std::string_view type, std::optional<std::string> value) {
  v3api::CryptoType crypto;
  crypto.cryptoType = std::string(type);
  crypto.Value = std::move(value);
  return crypto;
}

}  // namespace

void Messages::SetRequestStatus(QueryTransactionListRequest& request, const std::optional<std::string>& text) {
  if (!text) return;
  try {
    // The text is parsed before anything is assigned, so a text that is not a member leaves both
    // fields of the request unchanged.
    request.requestStatus = api::xml::ParseEnumerationText<v3api::RequestStatusType>(*text);
  } catch (const api::xml::EnumerationTextError& failure) {
    // The error is rethrown with the operation's name in front, so the caller sees where the text
    // was rejected.
    throw api::xml::EnumerationTextError(std::string("QueryTransactionListOperation: the request status: ") +
                                         failure.what());
  }
  request.requestStatusSpecified = true;
}

void Messages::AddElectronicInvoiceHash(api::v3::InvoiceOperationType& item, std::string_view document) {
  if (!item.invoiceData || !Common::DeclaresItselfTheElectronicInvoice(document, api::xml::ns::DataV3)) return;
  // Hashes the text held in item.invoiceData, so that field must already be filled when this runs.
  item.electronicInvoiceHash = Crypto(kSignatureType, Common::ElectronicInvoiceHash(*item.invoiceData));
}

void Communicator::FillHeaderType(api::xml::MessageObject& headerType, const Text& requestId) const {
  auto& header = BlockAs<v3api::BasicHeaderType>(headerType, "FillHeaderType");
  header.requestId = requestId;
  header.timestamp = api::xml::DateTime::UtcNow();
  header.requestVersion = std::string(kRequestVersion);
  header.headerVersion = std::string(kHeaderVersion);
}

void Communicator::FillUserHeaderType(api::xml::MessageObject& userHeaderType, const Text& login,
                                      const Text& taxNumber, const Text& password,
                                      const Text& requestSignature) const {
  auto& user = BlockAs<v3api::UserHeaderType>(userHeaderType, "FillUserHeaderType");
  user.login = login;
  user.taxNumber = taxNumber;
  user.passwordHash = Crypto(kPasswordHashType, GenerateSHA512Hash(password));
  user.requestSignature = Crypto(kSignatureType, requestSignature);
}

}  // namespace kelvo::Communication::v3
