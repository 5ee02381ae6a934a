/*
 * Kelvo.Communication: the interface for host programs.
 *
 * A host loads Kelvo.Communication.so (Kelvo.Communication.dll on Windows)
 * and calls plain C functions. Two ways in:
 *
 *   1. The seven exported operations (TokenExchangeOperation ...
 *      QueryTaxpayerOperation). Each call constructs a fresh API 3.0
 *      communicator, which reads Kelvo.Communication.dll.config from the
 *      host's current working directory, runs one operation and drops the
 *      communicator again.
 *
 *   2. The object interface, which stands in for the component-object
 *      exposure of the communicator classes: a host creates a communicator
 *      handle (the configuration is read once, at creation), runs any number
 *      of operations on it, from any number of threads, and destroys it.
 *      Functions are named <Class>_<Operation>: KelvoV3Communicator_* for the
 *      API 3.0 communicator, KelvoV2Communicator_* for the API 2.0 one and
 *      KelvoLegacyCommunicator_* for the legacy API 1.x one.
 *
 * Rules that hold for every function declared here:
 *
 *   - Strings are zero-terminated UTF-8 (on Windows: in the host's ANSI code
 *     page, except for the ...Utf8 functions). A null pointer is a missing value,
 *     which is never the same as an empty string (a null softwareId takes the
 *     configured identifier, an empty one sends an empty identifier).
 *     The library copies every argument on entry and never keeps, changes or
 *     frees the host's buffers.
 *   - An argument that is not valid UTF-8 is refused: the call returns null
 *     and writes an operation-failure entry naming the argument to the log.
 *     The library does not replace bad bytes, because a silently altered
 *     password, key or document would be signed and sent as if it were the
 *     host's own.
 *   - A string array is a null-terminated array of string pointers; a null
 *     array pointer is a missing list. In the submission functions the
 *     documents list (unsecuredxmls) decides the number of items; operations
 *     is read only up to that number and never past its terminator, so an
 *     operations list shorter than the documents list reaches the operation
 *     as the shorter list and fails it.
 *   - Booleans are int32_t: 0 is false, any other value is true.
 *   - Every function that returns char* returns a newly allocated string that
 *     the caller owns and must release with ReleaseResultString, or null when
 *     there is no result. A null result means the operation failed; the
 *     reason is in the log file named by loggerPath (when the configuration
 *     could be read that far) and, for the calling thread, in
 *     KelvoLastErrorText.
 *   - No error, exception or signal caused by bad input escapes into the
 *     host: every failure ends as a null result.
 *
 *   - Once the service has answered, the answer reaches the host: a response
 *     archive file or a log entry that cannot be written is reported in the
 *     log and does not take the result away.
 *
 * Secrets: the password, signing key and exchange key never appear in the
 * log, the response archive or the trace files; "********" stands in their
 * place. Neither does the decrypted exchange token, with one exception: a
 * submission's request entry in the log shows the request exactly as it was
 * sent, its exchangeToken element included (the token is single-use).
 * The log and the response archive files are created readable and writable
 * by their owner only; a file that already exists keeps its permissions.
 */
#ifndef KELVO_COMMUNICATION_H
#define KELVO_COMMUNICATION_H

#include <stdint.h>

#if defined(_WIN32)
#  if defined(KELVO_BUILDING_LIBRARY)
     /* The library's module-definition file exports every function declared
      * here, the seven operations first at the ordinals of their documented
      * order. */
#    define KELVO_EXPORT
#  else
#    define KELVO_EXPORT __declspec(dllimport)
#  endif
#  define KELVO_CALL __stdcall
#else
#  define KELVO_EXPORT __attribute__((visibility("default")))
#  define KELVO_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Result strings ------------------------------------------------------ */

/* Releases a string returned by any function of this library. Null is
 * accepted and ignored. Never pass a string of any other origin. On Windows
 * results come from the COM task allocator: CoTaskMemFree releases them as
 * well, and this function calls it. */
KELVO_EXPORT void KELVO_CALL ReleaseResultString(char* result);

/* Why the last call of this library on the calling thread failed, or null
 * when it succeeded. Every failure is told: before the request is sent
 * (configuration missing, bad operation text, a log that cannot be written,
 * ...) and after it (the service cannot be reached, an answer that is not
 * XML or of no expected class, a token that cannot be decrypted, ...); the
 * same words stand in the log's last entry when it could be written. The
 * caller owns the copy (ReleaseResultString). */
KELVO_EXPORT char* KELVO_CALL KelvoLastErrorText(void);

/* Where the last call of this library on the calling thread failed, one of
 * the values below. A request that failed before it was sent never reached
 * the service and may be repeated as it is. One that failed in transit (the
 * service could not be reached or did not answer, or its answer could not be
 * read) may have been received: before sending a submission again, look its
 * transaction up, or the invoices may be reported twice. */
enum {
  KELVO_NO_FAILURE = 0,             /* the last call succeeded */
  KELVO_FAILED_BEFORE_SENDING = 1,  /* nothing was sent to the service */
  KELVO_FAILED_IN_TRANSIT = 2       /* the request was on its way */
};
KELVO_EXPORT int KELVO_CALL KelvoLastErrorStage(void);

/* ---- Version --------------------------------------------------------------- */

/* The library's version, e.g. "0.1" (MAJOR.MINOR; the soname carries MAJOR).
 * The text is the library's own: never release or change it. */
KELVO_EXPORT const char* KELVO_CALL KelvoVersion(void);

/* ---- The seven exported operations (API 3.0) ----------------------------- */

/* Token exchange. Returns the service's answer as XML; a successful answer
 * carries the decrypted token in decodedExchangeToken, ready to be passed on
 * as exchangeToken.
 *
 * Trace files: before the operation, /tmp/out.log is replaced by the seven
 * arguments, one per line (CR LF, UTF-8), password, xmlSignkey and
 * exchangeKey shown as "********" (empty when missing or empty); after the
 * operation, /tmp/outb.log is replaced by the line "vege". Both files are
 * created with mode 0600 and never written through a symbolic link or into a
 * file of another user. The trace files are a debugging aid: one that cannot
 * be written safely (a link, a file of another user, a missing or unwritable
 * folder), or that another token exchange is writing for longer than a
 * short, bounded wait, is skipped with a log entry saying which and why, and
 * the token exchange runs. */
KELVO_EXPORT char* KELVO_CALL TokenExchangeOperation(const char* requestId, const char* login,
                                                     const char* password, const char* taxNumber,
                                                     const char* xmlSignkey,
                                                     const char* exchangeKey,
                                                     const char* softwareId);

/* Invoice submission. operations: operation texts ("CREATE", "MODIFY",
 * "STORNO"), one per document, by position; unsecuredxmls: the invoice
 * documents as XML text. Both null-terminated (see the rules above). */
KELVO_EXPORT char* KELVO_CALL ManageInvoiceOperation(
    const char* requestId, const char* login, const char* password, const char* taxNumber,
    const char* xmlSignkey, const char* exchangeKey, const char* exchangeToken,
    const char* const* operations, const char* const* unsecuredxmls, const char* softwareId);

/* Invoice submission of one document: behaves exactly like
 * ManageInvoiceOperation with two one-element lists. A null operations or
 * unsecuredxmls becomes a list holding one missing element, which fails the
 * operation. */
KELVO_EXPORT char* KELVO_CALL ManageInvoiceOperationSingle(
    const char* requestId, const char* login, const char* password, const char* taxNumber,
    const char* xmlSignkey, const char* exchangeKey, const char* exchangeToken,
    const char* operations, const char* unsecuredxmls, const char* softwareId);

/* Transaction status query. returnOriginalRequest: non-zero asks the service
 * to include the submitted data in its answer. */
KELVO_EXPORT char* KELVO_CALL QueryInvoiceStatusOperation(
    const char* requestId, const char* login, const char* password, const char* taxNumber,
    const char* xmlSignkey, const char* exchangeKey, const char* transactionId,
    int32_t returnOriginalRequest, const char* softwareId);

/* Technical annulment; operations hold "ANNUL" per document. Lists as for
 * ManageInvoiceOperation. */
KELVO_EXPORT char* KELVO_CALL ManageAnnulmentOperation(
    const char* requestId, const char* login, const char* password, const char* taxNumber,
    const char* xmlSignkey, const char* exchangeKey, const char* exchangeToken,
    const char* const* operations, const char* const* unsecuredxmls, const char* softwareId);

/* Technical annulment of one document, as ManageInvoiceOperationSingle. */
KELVO_EXPORT char* KELVO_CALL ManageAnnulmentOperationSingle(
    const char* requestId, const char* login, const char* password, const char* taxNumber,
    const char* xmlSignkey, const char* exchangeKey, const char* exchangeToken,
    const char* operations, const char* unsecuredxmls, const char* softwareId);

/* Taxpayer query: taxNumber identifies the querying taxpayer,
 * queriedTaxNumber the taxpayer asked about. exchangeKey and transactionId
 * are accepted and not used. */
KELVO_EXPORT char* KELVO_CALL QueryTaxpayerOperation(
    const char* requestId, const char* login, const char* password, const char* taxNumber,
    const char* xmlSignkey, const char* exchangeKey, const char* transactionId,
    const char* softwareId, const char* queriedTaxNumber);

/* ---- The seven operations with UTF-8 strings ------------------------------ */

/* The same seven operations, taking and returning UTF-8 strings on every
 * platform. On Windows the functions above take and return strings in the
 * host's ANSI code page: an argument with a byte the code page does not
 * define is refused (null result, reason in the log), and a character of the
 * answer the code page cannot hold is replaced by its default character (the
 * log notes it once per result). Hosts that can pass UTF-8 use these and lose
 * nothing. Elsewhere both forms take UTF-8. */
KELVO_EXPORT char* KELVO_CALL TokenExchangeOperationUtf8(const char* requestId, const char* login,
                                                         const char* password, const char* taxNumber,
                                                         const char* xmlSignkey,
                                                         const char* exchangeKey,
                                                         const char* softwareId);

KELVO_EXPORT char* KELVO_CALL ManageInvoiceOperationUtf8(
    const char* requestId, const char* login, const char* password, const char* taxNumber,
    const char* xmlSignkey, const char* exchangeKey, const char* exchangeToken,
    const char* const* operations, const char* const* unsecuredxmls, const char* softwareId);

KELVO_EXPORT char* KELVO_CALL ManageInvoiceOperationSingleUtf8(
    const char* requestId, const char* login, const char* password, const char* taxNumber,
    const char* xmlSignkey, const char* exchangeKey, const char* exchangeToken,
    const char* operations, const char* unsecuredxmls, const char* softwareId);

KELVO_EXPORT char* KELVO_CALL QueryInvoiceStatusOperationUtf8(
    const char* requestId, const char* login, const char* password, const char* taxNumber,
    const char* xmlSignkey, const char* exchangeKey, const char* transactionId,
    int32_t returnOriginalRequest, const char* softwareId);

KELVO_EXPORT char* KELVO_CALL ManageAnnulmentOperationUtf8(
    const char* requestId, const char* login, const char* password, const char* taxNumber,
    const char* xmlSignkey, const char* exchangeKey, const char* exchangeToken,
    const char* const* operations, const char* const* unsecuredxmls, const char* softwareId);

KELVO_EXPORT char* KELVO_CALL ManageAnnulmentOperationSingleUtf8(
    const char* requestId, const char* login, const char* password, const char* taxNumber,
    const char* xmlSignkey, const char* exchangeKey, const char* exchangeToken,
    const char* operations, const char* unsecuredxmls, const char* softwareId);

KELVO_EXPORT char* KELVO_CALL QueryTaxpayerOperationUtf8(
    const char* requestId, const char* login, const char* password, const char* taxNumber,
    const char* xmlSignkey, const char* exchangeKey, const char* transactionId,
    const char* softwareId, const char* queriedTaxNumber);

/* ---- Object interface: the API 3.0 communicator -------------------------- */

/* An API 3.0 communicator. Opaque; a handle is valid from its creation until
 * it is destroyed. A handle that was never created or is already destroyed is
 * recognised and refused (null result), never dereferenced. */
typedef struct KelvoV3Communicator KelvoV3Communicator;

/* Creates a communicator: reads Kelvo.Communication.dll.config from the
 * current working directory. Returns null when the configuration is missing
 * or malformed; then, if errorText is not null, *errorText receives the
 * reason (release it with ReleaseResultString), else it receives null.
 * Nothing is logged: the log path itself may be what is missing. */
KELVO_EXPORT KelvoV3Communicator* KELVO_CALL KelvoV3Communicator_Create(char** errorText);

/* Creates a communicator from the configuration file at configPath, for hosts
 * whose working directory is not theirs to choose (services, web servers); a
 * relative path is taken from the current working directory. Otherwise as
 * KelvoV3Communicator_Create; a null configPath is refused. The seven exported
 * operations keep reading the working directory's file. */
KELVO_EXPORT KelvoV3Communicator* KELVO_CALL KelvoV3Communicator_CreateFromFile(
    const char* configPath, char** errorText);

/* Destroys a communicator. Null is accepted and ignored. Calls running on the
 * handle in other threads finish first; later calls on it return null. */
KELVO_EXPORT void KELVO_CALL KelvoV3Communicator_Destroy(KelvoV3Communicator* communicator);

/* The operations, with the arguments and results of the exported functions of
 * the same names. TokenExchangeOperation here writes no trace files. */
KELVO_EXPORT char* KELVO_CALL KelvoV3Communicator_TokenExchangeOperation(
    KelvoV3Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* softwareId);

KELVO_EXPORT char* KELVO_CALL KelvoV3Communicator_ManageInvoiceOperation(
    KelvoV3Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* exchangeToken, const char* const* operations, const char* const* unsecuredxmls,
    const char* softwareId);

KELVO_EXPORT char* KELVO_CALL KelvoV3Communicator_QueryInvoiceStatusOperation(
    KelvoV3Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* transactionId, int32_t returnOriginalRequest, const char* softwareId);

KELVO_EXPORT char* KELVO_CALL KelvoV3Communicator_ManageAnnulmentOperation(
    KelvoV3Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* exchangeToken, const char* const* operations, const char* const* unsecuredxmls,
    const char* softwareId);

KELVO_EXPORT char* KELVO_CALL KelvoV3Communicator_QueryTaxpayerOperation(
    KelvoV3Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* transactionId, const char* softwareId, const char* queriedTaxNumber);

/* Invoice data query: one invoice by number and direction ("INBOUND" or
 * "OUTBOUND"); supplierTaxNumber is used for INBOUND only; batchIndex -1 for
 * none. */
KELVO_EXPORT char* KELVO_CALL KelvoV3Communicator_QueryInvoiceDataOperation(
    KelvoV3Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* softwareId,
    const char* invoiceNumber, const char* invoiceDirection, const char* supplierTaxNumber,
    int32_t batchIndex);

/* Invoice digest query: one page of digests. invoiceParams is the XML text of
 * an InvoiceQueryParamsType element (for instance
 * <invoiceQueryParams xmlns="http://schemas.nav.gov.hu/OSA/3.0/api">
 *   <mandatoryQueryParams><invoiceIssueDate><dateFrom>2021-01-01</dateFrom>
 *   <dateTo>2021-01-31</dateTo></invoiceIssueDate></mandatoryQueryParams>
 * </invoiceQueryParams>), or null for a request without query parameters.
 * Text that cannot be read as such an element fails the call (null). */
KELVO_EXPORT char* KELVO_CALL KelvoV3Communicator_QueryInvoiceDigestOperation(
    KelvoV3Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* softwareId,
    const char* invoiceDirection, int32_t page, const char* invoiceParams);

/* Appends one entry (lines and a line end) to the file path, creating it when
 * missing, and echoes it to standard output when showInConsole is non-zero.
 * Returns 1 when the entry was written, 0 when it was not. */
KELVO_EXPORT int32_t KELVO_CALL KelvoV3Communicator_Logger(KelvoV3Communicator* communicator,
                                                           const char* lines, const char* path,
                                                           int32_t showInConsole);

/* The hex digest text (128 upper-case hex characters) of the SHA-512 or
 * SHA3-512 digest of the UTF-8 bytes of s; a null s digests like "". */
KELVO_EXPORT char* KELVO_CALL KelvoV3Communicator_GenerateSHA512Hash(
    KelvoV3Communicator* communicator, const char* s);
KELVO_EXPORT char* KELVO_CALL KelvoV3Communicator_GenerateSHA3_512Hash(
    KelvoV3Communicator* communicator, const char* s);

/* The request signature of requestId, timestamp and xmlSignkey. timestamp is a
 * date-time text in the message forms: "2020-07-01T10:20:30.999Z" (UTC),
 * "2020-07-01T12:20:30+02:00" (local time of the host) or
 * "2020-07-01T10:20:30" (unspecified, taken as local time). The signature
 * base is written to the log and the console. */
KELVO_EXPORT char* KELVO_CALL KelvoV3Communicator_GenerateRequestSignature(
    KelvoV3Communicator* communicator, const char* requestId, const char* timestamp,
    const char* xmlSignkey);

/* The same with item texts (the operation hashes of a submission) appended to
 * the signature base; invoiceElements is a null-terminated array, a null
 * array is a missing list and fails the call. */
KELVO_EXPORT char* KELVO_CALL KelvoV3Communicator_GenerateRequestSignatureWithItems(
    KelvoV3Communicator* communicator, const char* requestId, const char* timestamp,
    const char* xmlSignkey, const char* const* invoiceElements);

/* ---- Object interface: the API 2.0 communicator -------------------------- */

/* An API 2.0 communicator: the operations of the API 3.0 communicator with the
 * API 2.0 messages (requestVersion "2.0", digests as plain hex texts), for
 * hosts written against API 2.0. The service stopped accepting API 2.0 data in
 * 2021; osaUri and the operation paths of the configuration must name an API
 * 2.0 service, such as the local simulator's /invoiceService/v2. Handles,
 * strings, results and failures follow the rules above, exactly as for
 * KelvoV3Communicator. */
typedef struct KelvoV2Communicator KelvoV2Communicator;

/* As KelvoV3Communicator_Create, KelvoV3Communicator_CreateFromFile and
 * KelvoV3Communicator_Destroy. */
KELVO_EXPORT KelvoV2Communicator* KELVO_CALL KelvoV2Communicator_Create(char** errorText);
KELVO_EXPORT KelvoV2Communicator* KELVO_CALL KelvoV2Communicator_CreateFromFile(
    const char* configPath, char** errorText);
KELVO_EXPORT void KELVO_CALL KelvoV2Communicator_Destroy(KelvoV2Communicator* communicator);

/* The operations, with the arguments and results of their API 3.0 namesakes;
 * a successful token exchange carries decodedExchangeToken last. */
KELVO_EXPORT char* KELVO_CALL KelvoV2Communicator_TokenExchangeOperation(
    KelvoV2Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* softwareId);

KELVO_EXPORT char* KELVO_CALL KelvoV2Communicator_ManageInvoiceOperation(
    KelvoV2Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* exchangeToken, const char* const* operations, const char* const* unsecuredxmls,
    const char* softwareId);

/* returnOriginalRequest: non-zero sends returnOriginalRequest "true"; zero
 * sends no such element. */
KELVO_EXPORT char* KELVO_CALL KelvoV2Communicator_QueryInvoiceStatusOperation(
    KelvoV2Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* transactionId, int32_t returnOriginalRequest, const char* softwareId);

KELVO_EXPORT char* KELVO_CALL KelvoV2Communicator_ManageAnnulmentOperation(
    KelvoV2Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* exchangeToken, const char* const* operations, const char* const* unsecuredxmls,
    const char* softwareId);

/* Ten arguments, one more than the API 3.0 function: returnOriginalRequest
 * stands between transactionId and softwareId. exchangeKey, transactionId and
 * returnOriginalRequest are accepted and not used. */
KELVO_EXPORT char* KELVO_CALL KelvoV2Communicator_QueryTaxpayerOperation(
    KelvoV2Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* transactionId, int32_t returnOriginalRequest, const char* softwareId,
    const char* queriedTaxNumber);

KELVO_EXPORT char* KELVO_CALL KelvoV2Communicator_QueryInvoiceDataOperation(
    KelvoV2Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* softwareId,
    const char* invoiceNumber, const char* invoiceDirection, const char* supplierTaxNumber,
    int32_t batchIndex);

/* invoiceParams is the XML text of an API 2.0 InvoiceQueryParamsType element
 * (as for KelvoV3Communicator_QueryInvoiceDigestOperation, in the namespace
 * http://schemas.nav.gov.hu/OSA/2.0/api), or null. */
KELVO_EXPORT char* KELVO_CALL KelvoV2Communicator_QueryInvoiceDigestOperation(
    KelvoV2Communicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* softwareId,
    const char* invoiceDirection, int32_t page, const char* invoiceParams);

/* As their KelvoV3Communicator namesakes; the API 2.0 request signature is
 * the same SHA3-512 digest of the same signature base. */
KELVO_EXPORT int32_t KELVO_CALL KelvoV2Communicator_Logger(KelvoV2Communicator* communicator,
                                                           const char* lines, const char* path,
                                                           int32_t showInConsole);
KELVO_EXPORT char* KELVO_CALL KelvoV2Communicator_GenerateSHA512Hash(
    KelvoV2Communicator* communicator, const char* s);
KELVO_EXPORT char* KELVO_CALL KelvoV2Communicator_GenerateSHA3_512Hash(
    KelvoV2Communicator* communicator, const char* s);
KELVO_EXPORT char* KELVO_CALL KelvoV2Communicator_GenerateRequestSignature(
    KelvoV2Communicator* communicator, const char* requestId, const char* timestamp,
    const char* xmlSignkey);
KELVO_EXPORT char* KELVO_CALL KelvoV2Communicator_GenerateRequestSignatureWithItems(
    KelvoV2Communicator* communicator, const char* requestId, const char* timestamp,
    const char* xmlSignkey, const char* const* invoiceElements);

/* ---- Object interface: the legacy API 1.x communicator ------------------ */

/* A communicator of the service's first interface generation, API 1.x (the
 * service retired it in 2020): token exchange, invoice submission and invoice
 * status query. It differs from the API 3.0 communicator: the request
 * signature is the SHA-512 digest of the signature base, whose per-item
 * values are the CRC-32 checksums of the invoices; the signature base is not
 * written to the log; every log entry is echoed to standard output, whatever
 * showInConsole says; the header's request version comes from the required
 * configuration key requestVersion ("1.0" gives 1.0, anything else 1.1).
 * Handles follow the rules of KelvoV3Communicator. */
typedef struct KelvoLegacyCommunicator KelvoLegacyCommunicator;

/* Creates a communicator: reads Kelvo.Communication.dll.config from the
 * current working directory; loggerPath, xmlPath, cipherMode and
 * requestVersion are required. Returns null when the configuration is
 * missing or malformed; errorText as for KelvoV3Communicator_Create. */
KELVO_EXPORT KelvoLegacyCommunicator* KELVO_CALL KelvoLegacyCommunicator_Create(char** errorText);
/* The same with the configuration file at configPath, as
 * KelvoV3Communicator_CreateFromFile. */
KELVO_EXPORT KelvoLegacyCommunicator* KELVO_CALL KelvoLegacyCommunicator_CreateFromFile(
    const char* configPath, char** errorText);

/* Destroys a communicator, as KelvoV3Communicator_Destroy. */
KELVO_EXPORT void KELVO_CALL KelvoLegacyCommunicator_Destroy(KelvoLegacyCommunicator* communicator);

/* Token exchange. Returns the service's answer as XML; a successful answer
 * carries the decrypted token in decodedExchangeToken. Writes no trace files. */
KELVO_EXPORT char* KELVO_CALL KelvoLegacyCommunicator_TokenExchangeOperation(
    KelvoLegacyCommunicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* softwareId);

/* Invoice submission. operations: operation texts ("CREATE", "MODIFY",
 * "STORNO", or "ANNUL" for a technical annulment), one per document, by
 * position; unsecuredxmls: the invoice documents as XML text. Lists as for
 * ManageInvoiceOperation; exchangeKey is accepted and not used. */
KELVO_EXPORT char* KELVO_CALL KelvoLegacyCommunicator_ManageInvoiceOperation(
    KelvoLegacyCommunicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* exchangeToken, const char* const* operations, const char* const* unsecuredxmls,
    const char* softwareId);

/* Invoice status query of a transaction. returnOriginalRequest: non-zero
 * asks the service to include the submitted invoices in its answer;
 * exchangeKey is accepted and not used. */
KELVO_EXPORT char* KELVO_CALL KelvoLegacyCommunicator_QueryInvoiceStatusOperation(
    KelvoLegacyCommunicator* communicator, const char* requestId, const char* login,
    const char* password, const char* taxNumber, const char* xmlSignkey, const char* exchangeKey,
    const char* transactionId, int32_t returnOriginalRequest, const char* softwareId);

/* Appends one entry to the file path, as KelvoV3Communicator_Logger. */
KELVO_EXPORT int32_t KELVO_CALL KelvoLegacyCommunicator_Logger(KelvoLegacyCommunicator* communicator,
                                                               const char* lines, const char* path,
                                                               int32_t showInConsole);

/* ---- Documents ------------------------------------------------------------- */

/* Reads an invoice, annulment or metrics document as the library's document
 * classes of one interface generation and writes it back: what the document
 * says as the library sees it, in the library's message text form (two-space
 * indentation, CR LF line ends, no XML declaration). No configuration is read
 * and nothing is logged or sent.
 *
 * generation: "3.0", "2.0", "1.1" or "1.0". The document is read as the class
 * of its root element in that generation: InvoiceData, InvoiceAnnulment,
 * QueryServiceMetricsResponse or QueryServiceMetricsListResponse in API 3.0
 * and 2.0, Invoice (which holds either an invoice or an annulment) in API 1.x.
 * Elements the generation's schema does not know are left out; a document
 * valid against its schema stays valid.
 *
 * Returns a new string (ReleaseResultString), or null with the reason in
 * KelvoLastErrorText when the generation is unknown, an argument is null or
 * not UTF-8, the document is larger than 16 MiB (or makes objects far larger
 * than its text, as a hostile one of empty elements does), is not
 * well-formed, has a DOCTYPE, has a root element that is no document of that
 * generation, or a value does not read (a number, date, enumeration text
 * ...). */
KELVO_EXPORT char* KELVO_CALL KelvoRewriteDocument(const char* generation, const char* documentXml);

#ifdef __cplusplus
}
#endif

#endif /* KELVO_COMMUNICATION_H */
