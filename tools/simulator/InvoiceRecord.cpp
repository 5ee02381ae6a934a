/*
 * Extracts the fields the invoice queries use from an InvoiceData element, following the element
 * path that the dialect's generation defines and looking up names in the dialect's data and
 * taxpayer namespaces. The invoiceNumber, invoiceIssueDate, supplierTaxNumber and supplierName
 * fields become empty strings when absent, and the other fields stay unset. The provenance fields
 * (operation, transactionId, index, user, date, stored document and hash) are left at their
 * defaults here.
 */
#include "InvoiceRecord.h"

namespace kelvo::simulator {

InvoiceRecord ReadInvoice(const xmlNode* invoiceData, const Dialect& dialect) {
  const std::string_view data = dialect.dataNs;
  // Tax numbers hold their taxpayerId in the taxpayer namespace, not the data namespace.
  auto taxpayerIdOf = [&](const xmlNode* taxNumber) { return ChildText(taxNumber, dialect.taxpayerNs, "taxpayerId"); };
  InvoiceRecord record;
  record.invoiceNumber = ChildText(invoiceData, data, "invoiceNumber").value_or("");
  record.invoiceIssueDate = ChildText(invoiceData, data, "invoiceIssueDate").value_or("");
  record.completenessIndicator = ChildText(invoiceData, data, "completenessIndicator");

  const xmlNode* main = Child(invoiceData, data, "invoiceMain");
  const xmlNode* invoice = Child(main, data, "invoice");
  // A batch submission has no direct invoice element, so the facts are taken from the first
  // invoice inside batchInvoice.
  if (invoice == nullptr) invoice = Child(Child(main, data, "batchInvoice"), data, "invoice");  // first of a batch

  const xmlNode* reference = Child(invoice, data, "invoiceReference");
  record.originalInvoiceNumber = ChildText(reference, data, "originalInvoiceNumber");
  record.modificationIndex = ChildText(reference, data, "modificationIndex");

  const xmlNode* head = Child(invoice, data, "invoiceHead");
  const xmlNode* supplier = Child(head, data, "supplierInfo");
  record.supplierTaxNumber = taxpayerIdOf(Child(supplier, data, "supplierTaxNumber")).value_or("");
  record.supplierGroupMemberTaxNumber = taxpayerIdOf(Child(supplier, data, "groupMemberTaxNumber"));
  record.supplierName = ChildText(supplier, data, "supplierName").value_or("");

  const xmlNode* customer = Child(head, data, "customerInfo");
  // The dialect decides where the customer's tax number sits. With customerVatData it is
  // customerInfo/customerVatData/customerTaxNumber, and the group member number is a child of that
  // element in the taxpayer namespace. Otherwise both numbers are direct children of customerInfo.
  if (dialect.customerVatData) {
    const xmlNode* customerTaxNumber = Child(Child(customer, data, "customerVatData"), data, "customerTaxNumber");
    record.customerTaxNumber = taxpayerIdOf(customerTaxNumber);
    record.customerGroupMemberTaxNumber = taxpayerIdOf(Child(customerTaxNumber, dialect.taxpayerNs, "groupMemberTaxNumber"));
  } else {
    record.customerTaxNumber = taxpayerIdOf(Child(customer, data, "customerTaxNumber"));
    record.customerGroupMemberTaxNumber = taxpayerIdOf(Child(customer, data, "groupMemberTaxNumber"));
  }
  record.customerName = ChildText(customer, data, "customerName");

  const xmlNode* detail = Child(head, data, "invoiceDetail");
  // Assigned only when present, so a missing category keeps "NORMAL".
  if (auto category = ChildText(detail, data, "invoiceCategory")) record.invoiceCategory = *category;
  record.paymentMethod = ChildText(detail, data, "paymentMethod");
  record.paymentDate = ChildText(detail, data, "paymentDate");
  record.invoiceAppearance = ChildText(detail, data, "invoiceAppearance");
  record.invoiceDeliveryDate = ChildText(detail, data, "invoiceDeliveryDate");
  record.currency = ChildText(detail, data, "currencyCode");

  const xmlNode* summary = Child(invoice, data, "invoiceSummary");
  // Descendant searches anywhere under invoiceSummary, so each amount is found at whatever depth
  // the summary form places it.
  auto amount = [&](const char* name) { return Text(Descendant(summary, data, name)); };
  record.invoiceNetAmount = amount("invoiceNetAmount");
  record.invoiceNetAmountHUF = amount("invoiceNetAmountHUF");
  record.invoiceVatAmount = amount("invoiceVatAmount");
  record.invoiceVatAmountHUF = amount("invoiceVatAmountHUF");
  return record;
}

}  // namespace kelvo::simulator
