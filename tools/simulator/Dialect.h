#pragma once
// The interface generations the simulator speaks, each under its own path
// prefix: API 3.0 (/invoiceService/v3/) and API 2.0 (/invoiceService/v2/).
// Both have the same operations and the same checks; they differ in their
// namespaces, in how the user block carries its digests, and in a few
// elements of the answers. One service state serves both, as the real
// service's one database did: a token, transaction or invoice of one
// generation is known to the other.
#include <array>
#include <string_view>

#include "Xml.h"

namespace kelvo::simulator {

struct Dialect {
  std::string_view pathPrefix;    // "/invoiceService/v3/"
  std::string_view version;       // requestVersion of the header, originalRequestVersion
  std::string_view schemaFolder;  // the folder of all.xsd below --schemas
  // Namespaces: the envelope blocks (header, user, result, technical
  // messages, GeneralExceptionResponse), the operation elements, the tax
  // number and address parts of answers, the invoice and annulment documents.
  std::string_view envelopeNs;
  std::string_view apiNs;
  std::string_view taxpayerNs;
  std::string_view dataNs;
  std::string_view annulNs;
  // API 3.0 names the digest algorithms in the attribute cryptoType; API 2.0
  // digests are plain texts.
  bool cryptoTypeAttributes = true;
  // Elements API 2.0 lacks: the taxpayer's incorporation, the digest's
  // completenessIndicator, the transaction's requestStatus and
  // technicalAnnulment.
  bool incorporation = true;
  bool completenessIndicator = true;
  bool transactionRequestStatus = true;
  // The digest's group member tax numbers: supplierGroupMemberTaxNumber (3.0)
  // or supplierGroupTaxNumber (2.0), and the customer's likewise.
  std::string_view supplierGroupTaxNumber;
  std::string_view customerGroupTaxNumber;
  // Where an API 2.0 invoice has the customer's tax number and group member
  // directly in customerInfo, API 3.0 has them inside customerVatData.
  bool customerVatData = true;
};

inline constexpr Dialect kApi3{
    "/invoiceService/v3/", "3.0", "api-3.0",
    kCommonNs, kApiNs, kBaseNs, kDataNs, kAnnulNs,
    true, true, true, true, "supplierGroupMemberTaxNumber", "customerGroupMemberTaxNumber", true};

inline constexpr Dialect kApi2{
    "/invoiceService/v2/", "2.0", "api-2.0",
    kApi2Ns, kApi2Ns, kData2Ns, kData2Ns, kAnnul2Ns,
    false, false, false, false, "supplierGroupTaxNumber", "customerGroupTaxNumber", false};

inline constexpr std::array<const Dialect*, 2> kDialects{&kApi3, &kApi2};

}  // namespace kelvo::simulator
