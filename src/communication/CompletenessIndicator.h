#pragma once
// Whether an invoice document says that it is itself the electronic invoice:
// its InvoiceData root (in the API 3.0 data namespace) has the child
// completenessIndicator true. Such a document must be submitted with its
// electronicInvoiceHash. Submissions otherwise treat documents as opaque
// text; this is the one question asked of them, and it is answered without
// building a tree: the reading stops at the indicator, or at the invoice's
// main part, which follows it.
#include <string_view>

namespace kelvo::Communication::Common {

// False for text that is no XML, another root, or no indicator: the service
// judges those documents as they are.
bool DeclaresItselfTheElectronicInvoice(std::string_view document, std::string_view dataNamespace);

}  // namespace kelvo::Communication::Common
