/*
 * Builds filled API 1.x request and answer objects for the schema, round-trip and shape tests.
 * FillRequest and FillResponse set the shared header, user, result and software blocks. The
 * Request and Response templates make an object, call those fillers and then a per-message lambda,
 * so the lambda can override shared fields. Each NamedMessage pairs a name with a factory that
 * makes a fresh object on every call, so a test may change what it gets. The shape tests rely on
 * some of these fixed values, such as the header timestamp text, LOCAL_SOFTWARE and the DONE
 * status.
 */
#include "TypicalMessages.h"

namespace kelvo::test::v1 {

namespace {

// One fixed 128-character hex string serves as both the password hash and the request signature.
constexpr std::string_view kHash =
    "CF83E1357EEFB8BDF1542850D66D8007D620E4050B5715DC83F4A921D36CE9CE47D0D13C5D85F2B0FF8318D2877EEC2F63B931BD47417A81A538327AF927DA3E";

// The fraction is zero and the kind is UTC, so these values are written with "Z".
xml::DateTime Utc(int year, int month, int day, int hour, int minute, int second) {
  return xml::DateTime::FromParts(year, month, day, hour, minute, second, 0, xml::DateTimeKind::Utc);
}

api::SoftwareType Software() {
  api::SoftwareType software;
  software.softwareId = "KELVO-TEST-0000001";
  software.softwareName = "Kelvo test host";
  software.softwareOperation = api::SoftwareOperationType::LOCAL_SOFTWARE;
  // Without this flag the operation would not be written, as the software shape test shows.
  software.softwareOperationSpecified = true;
  software.softwareMainVersion = "1.1";
  software.softwareDevName = "Kelvo developers";
  software.softwareDevContact = "dev@kelvo.example";
  software.softwareDevCountryCode = "HU";
  software.softwareDevTaxNumber = "12345676";
  return software;
}

api::BasicHeaderType Header(api::RequestVersionType version) {
  api::BasicHeaderType header;
  header.requestId = "RID2020070110203";
  // The timestamp is set through its text setter; the header tests expect exactly this text back.
  header.timestamp("2020-07-01T10:20:30.456Z");
  header.requestVersion = version;
  return header;
}

// Every message built here is an ERROR; only the error code varies, so list entries can be told
// apart.
api::TechnicalValidationResultType Technical(std::string code) {
  api::TechnicalValidationResultType message;
  message.validationResultCode = api::TechnicalResultCodeType::ERROR;
  message.validationErrorCode = std::move(code);
  message.message = "The invoice is not valid";
  return message;
}

// FillRequest runs before fill, so the lambda sees the shared blocks already set and may overwrite
// them; the object is returned as its base type, and callers read it back by its class info.
template <class T>
std::unique_ptr<xml::MessageObject> Request(api::RequestVersionType version, std::function<void(T&)> fill) {
  auto request = std::make_unique<T>();
  FillRequest(*request, version);
  fill(*request);
  return request;
}

// Like Request, but answers always get request version 1.1 in the header.
template <class T>
std::unique_ptr<xml::MessageObject> Response(std::function<void(T&)> fill) {
  auto response = std::make_unique<T>();
  FillResponse(*response);
  fill(*response);
  return response;
}

// Optional values are written only with their Specified flags set, so every flag is set here; the
// issue date has no zone and a zero time.
api::InvoiceDigestType Digest() {
  api::InvoiceDigestType digest;
  digest.invoiceNumber = "INV-1";
  digest.invoiceOperation = api::OperationType::CREATE;
  digest.invoiceCategory = api::InvoiceCategoryType::NORMAL;
  digest.invoiceIssueDate = xml::DateTime::FromParts(2020, 7, 1, 0, 0, 0, 0, xml::DateTimeKind::Unspecified);
  digest.customerTaxNumber = "24587193";
  digest.paymentMethod = api::PaymentMethodType::TRANSFER;
  digest.paymentMethodSpecified = true;
  digest.currency = "HUF";
  digest.invoiceNetAmount = xml::Decimal::Parse("1000.00");
  digest.invoiceNetAmountSpecified = true;
  digest.transactionId = "SIM1ABCDEFGHIJKL";
  digest.index = 1;
  digest.indexSpecified = true;
  return digest;
}

}  // namespace

// Copies each character as one byte with no terminator; non-ASCII text keeps its UTF-8 bytes.
std::vector<std::uint8_t> Bytes(std::string_view text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

// The header and software blocks are replaced whole, and the user block is emplaced fresh, so
// earlier contents are dropped.
void FillRequest(api::BasicRequestType& request, api::RequestVersionType version) {
  request.header = Header(version);
  api::UserHeaderType& user = request.user.emplace();
  user.login = "kelvotest01";
  user.passwordHash = std::string(kHash);
  user.taxNumber = "12345676";
  user.requestSignature = std::string(kHash);
  request.software = Software();
}

void FillResponse(api::BasicResponseType& response) {
  // The answer header uses version 1.1 whatever request it would answer; funcCode OK can be
  // overridden by a later lambda.
  response.header = Header(api::RequestVersionType::Item11);
  response.result.emplace().funcCode = api::FunctionCodeType::OK;
  response.software = Software();
}

// Gives the same six requests for either version, with only the header's request version
// differing; each factory captures the version by value, so it remains usable after this call
// returns.
std::vector<NamedMessage> TypicalRequests(api::RequestVersionType version) {
  return {
      {"TokenExchangeRequest", [version] { return Request<api::TokenExchangeRequest>(version, [](auto&) {}); }},
      {"ManageInvoiceRequest",
       [version] {
         return Request<api::ManageInvoiceRequest>(version, [](api::ManageInvoiceRequest& request) {
           request.exchangeToken = "9b1c4a2e-5f3d-4e7a-b6c8-0d1e2f3a4b5c";
           // Both the list and its item vector are optional and are emplaced first; resize adds
           // two default items, which are then filled as one CREATE and one ANNUL.
           auto& items = request.invoiceOperations.emplace().invoiceOperation.emplace();
           items.resize(2);
           items[0].index = 1;
           items[0].operation = api::OperationType::CREATE;
           items[0].invoice = Bytes("<Invoice/>");
           items[1].index = 2;
           items[1].operation = api::OperationType::ANNUL;
           items[1].invoice = Bytes("<Invoice/>");
         });
       }},
      {"QueryInvoiceStatusRequest",
       [version] {
         return Request<api::QueryInvoiceStatusRequest>(version, [](api::QueryInvoiceStatusRequest& request) {
           request.transactionId = "SIM1ABCDEFGHIJKL";
           request.returnOriginalRequest = true;
         });
       }},
      {"QueryTaxpayerRequest",
       [version] {
         return Request<api::QueryTaxpayerRequest>(
             version, [](api::QueryTaxpayerRequest& request) { request.taxNumber = "24587193"; });
       }},
      {"QueryInvoiceDataRequest/invoiceQuery",
       [version] {
         return Request<api::QueryInvoiceDataRequest>(version, [](api::QueryInvoiceDataRequest& request) {
           request.page = 1;
           api::InvoiceQueryType query;
           query.invoiceNumber = "INV-1";
           query.requestAllModification = true;
           // Item holds the query choice; assigning an InvoiceQueryType selects the invoiceQuery
           // branch, and the next entry selects queryParams.
           request.Item = query;
         });
       }},
      {"QueryInvoiceDataRequest/queryParams",
       [version] {
         return Request<api::QueryInvoiceDataRequest>(version, [](api::QueryInvoiceDataRequest& request) {
           request.page = 2;
           api::InvoiceQueryParamsType params;
           // Dates without zone or time fill the date-range parameters.
           params.invoiceIssueDateFrom = xml::DateTime::FromParts(2020, 7, 1, 0, 0, 0, 0, xml::DateTimeKind::Unspecified);
           params.invoiceIssueDateTo = xml::DateTime::FromParts(2020, 7, 31, 0, 0, 0, 0, xml::DateTimeKind::Unspecified);
           params.source = api::SourceType::XML;
           params.sourceSpecified = true;
           params.invoiceNetAmountGreaterThan = xml::Decimal::Parse("10.50");
           params.invoiceNetAmountGreaterThanSpecified = true;
           api::InvoiceQueryTransactionType& transaction = params.transactionParams.emplace();
           transaction.transactionId = "SIM1ABCDEFGHIJKL";
           transaction.operation = api::OperationType::ANNUL;
           transaction.operationSpecified = true;
           request.Item = params;
         });
       }},
  };
}

// Seven answers; six start from FillResponse, and the last is built by hand.
std::vector<NamedMessage> TypicalAnswers() {
  return {
      {"TokenExchangeResponse",
       [] {
         return Response<api::TokenExchangeResponse>([](api::TokenExchangeResponse& answer) {
           answer.encodedExchangeToken = Bytes("0123456789abcdef");
           answer.tokenValidityFrom = Utc(2020, 7, 1, 10, 20, 30);
           // The token's validity window is five minutes.
           answer.tokenValidityTo = Utc(2020, 7, 1, 10, 25, 30);
         });
       }},
      {"ManageInvoiceResponse",
       [] {
         return Response<api::ManageInvoiceResponse>(
             [](api::ManageInvoiceResponse& answer) { answer.transactionId = "SIM1ABCDEFGHIJKL"; });
       }},
      {"QueryInvoiceStatusResponse",
       [] {
         return Response<api::QueryInvoiceStatusResponse>([](api::QueryInvoiceStatusResponse& answer) {
           // Two results: one DONE with its original request, and one ABORTED with one technical
           // and one business message.
           api::ProcessingResultListType& list = answer.processingResults.emplace();
           auto& results = list.processingResult.emplace();
           results.resize(2);
           results[0].index = 1;
           results[0].invoiceStatus = api::InvoiceStatusType::DONE;
           results[0].originalRequest = Bytes("<Invoice/>");
           results[1].index = 2;
           results[1].invoiceStatus = api::InvoiceStatusType::ABORTED;
           results[1].technicalValidationMessages = {Technical("SCHEMA_VIOLATION")};
           api::BusinessValidationResultType business;
           business.validationResultCode = api::BusinessResultCodeType::WARN;
           business.validationErrorCode = "INVOICE_NUMBER_NOT_UNIQUE";
           business.pointer.emplace().line = "12";
           results[1].businessValidationMessages = {business};
           // The list reports request version 1.0 while the header says 1.1.
           list.originalRequestVersion = api::RequestVersionType::Item10;
         });
       }},
      {"QueryTaxpayerResponse",
       [] {
         return Response<api::QueryTaxpayerResponse>([](api::QueryTaxpayerResponse& answer) {
           answer.taxpayerValidity = true;
           answer.taxpayerValiditySpecified = true;
           api::TaxpayerDataType& data = answer.taxpayerData.emplace();
           data.taxpayerName = "Minta Bt.";
           api::TaxpayerAddressType& address = data.taxpayerAddress.emplace();
           address.countryCode = "HU";
           address.postalCode = "2000";
           address.city = "Szentendre";
           // "Fő" and "tér" hold non-ASCII letters, so the round trip also covers multi-byte UTF-8
           // text.
           address.streetName = "Fő";
           address.publicPlaceCategory = "tér";
           address.number = "3";
         });
       }},
      {"QueryInvoiceDataResponse",
       [] {
         return Response<api::QueryInvoiceDataResponse>([](api::QueryInvoiceDataResponse& answer) {
           api::InvoiceQueryResultListType& list = answer.queryResults.emplace();
           list.currentPage = 1;
           list.availablePage = 1;
           api::InvoiceQueryResultType& result = list.queryResult.emplace().emplace_back();
           api::InvoiceResultType& invoice = result.invoiceResult.emplace();
           invoice.invoice = Bytes("<Invoice/>");
           api::AuditDataType& audit = invoice.auditData.emplace();
           audit.insdate = Utc(2020, 7, 1, 10, 20, 31);
           audit.insCusUser = "kelvotest01";
           audit.source = api::SourceType::XML;
           audit.transactionId = "SIM1ABCDEFGHIJKL";
           audit.originalRequestVersion = api::RequestVersionType::Item11;
           api::InvoiceReferenceType& reference = invoice.invoiceReference.emplace();
           reference.originalInvoiceNumber = "INV-0";
           reference.modificationIssueDate = xml::DateTime::FromParts(2020, 7, 1, 0, 0, 0, 0, xml::DateTimeKind::Unspecified);
           // The data schema's timestamps carry exactly three fraction digits.
           reference.modificationTimestamp =
               xml::DateTime::FromParts(2020, 7, 1, 10, 0, 0, 1'230'000, xml::DateTimeKind::Utc);
           // Two equal digests make a digest list with more than one entry.
           result.invoiceDigestList = {Digest(), Digest()};
         });
       }},
      {"GeneralErrorResponse",
       [] {
         return Response<api::GeneralErrorResponse>([](api::GeneralErrorResponse& answer) {
           // FillResponse has already emplaced the result, so it can be reached through -> and its
           // OK code is overwritten.
           answer.result->funcCode = api::FunctionCodeType::ERROR;
           answer.result->errorCode = "SCHEMA_VIOLATION";
           answer.technicalValidationMessages = {Technical("FIRST"), Technical("SECOND")};
         });
       }},
      {"GeneralExceptionResponse",
       [] {
         // Built without FillResponse, so no shared header, result or software is filled;
         // funcCode, errorCode and message sit on the answer itself.
         auto answer = std::make_unique<api::GeneralExceptionResponse>();
         answer->funcCode = api::FunctionCodeType::ERROR;
         answer->errorCode = "INVALID_REQUEST";
         answer->message = "It broke";
         return answer;
       }},
  };
}

}  // namespace kelvo::test::v1
