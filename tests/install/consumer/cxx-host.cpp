// Creates a communicator from the configuration in the current folder and
// prints the SHA3-512 digest of "abc". The document classes are part of the
// C++ interface too: the host reads an annulment document through them first
// and fails when it does not read as written.
#include <iostream>
#include <string>

#include "api/v3/documents/Documents.h"
#include "api/xml/MessageReader.h"
#include "communication/v3/Communicator.h"

int main() {
  const auto annulment = kelvo::api::xml::ReadMessage<kelvo::api::v3::InvoiceAnnulment>(
      "<InvoiceAnnulment xmlns=\"http://schemas.nav.gov.hu/OSA/3.0/annul\">"
      "<annulmentCode>ERRATIC_INVOICE_NUMBER</annulmentCode></InvoiceAnnulment>");
  if (annulment->annulmentCode != kelvo::api::v3::AnnulmentCodeType::ERRATIC_INVOICE_NUMBER) return 1;
  const kelvo::Communication::v3::Communicator communicator;
  std::cout << communicator.GenerateSHA3_512Hash(std::string("abc")) << "\n";
  return 0;
}
