#pragma once
// What the API 3.0 communicator tests share beside what tests/support holds
// (the host folder, the XML text search, the AES encryption, the scripted
// transport, the log entries, the service's answers): a communicator whose
// transport a test may replace, and documents the simulator accepts.
#include <string>
#include <string_view>

#include "communication/v3/Communicator.h"
#include "support/AesEcbEncryption.h"
#include "support/HostFolder.h"
#include "support/LogEntries.h"
#include "support/ScriptedTransport.h"
#include "support/ServiceAnswers.h"
#include "support/XmlTextSearch.h"

namespace kelvo::test {

// The communicator with the test seams opened.
using TestCommunicator = WithTestSeams<Communication::v3::Communicator>;

// An InvoiceData document valid against the service's data schema.
std::string InvoiceDocument(std::string_view number, std::string_view supplierTaxNumber,
                            std::string_view customerTaxNumber);
// An InvoiceAnnulment document valid against the annulment schema.
std::string AnnulmentDocument(std::string_view invoiceNumber);

}  // namespace kelvo::test
