#pragma once
// The legacy communicator: token exchange, invoice submission (technical
// annulments included, as the operation ANNUL) and invoice status query of
// API 1.x, with the message classes of api/v1.
//
// It stands apart from BaseCommunicator and exposes none of its hooks, but
// runs on the same core: the configuration file, the log and archive formats,
// the request pipeline with its failure entries, the digests and the token
// decryption. Where API 1.x differs, the difference is a named choice of
// Communicator.cpp:
//   - the request signature is the SHA-512 digest of the signature base
//     (not SHA3-512), and the signature base is never written to the log;
//   - the per-item values of a submission's signature are the invoice
//     checksums (InvoiceChecksum.h), not operation hashes;
//   - every log entry is echoed to standard output; showInConsole is not read;
//   - the header's request version comes from the configuration key
//     requestVersion (RequestVersion.h), which is required.
//
// Failures while a request is built are thrown to the caller before anything
// is logged or sent: ConfigurationError for a missing or unusable setting,
// EnumerationTextError for an operation text that names no member,
// MissingArgumentError for an absent or too short list or an absent entry
// (all derive from std::runtime_error). Once the pipeline runs, failures are
// logged and the result is empty.
//
// A communicator changes no state of its own after construction, so any
// number of threads may run operations on one communicator at once.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/v1/Messages.h"
#include "communication/ConfigurationFile.h"
#include "communication/LogAndArchive.h"
#include "communication/OperationSteps.h"
#include "platform/HttpTransport.h"

namespace kelvo::Communication {

class Communicator {
 public:
  using Text = std::optional<std::string>;
  using TextList = Common::operation_steps::TextList;

  // Applies the transport settings (once per process) and reads
  // "Kelvo.Communication.dll.config" from the current working folder:
  // loggerPath, xmlPath, cipherMode and requestVersion are required. Throws
  // ConfigurationError naming the file, the key at fault or every missing
  // required key.
  Communicator();
  // The same with the configuration file at configurationPath, for hosts
  // whose working folder is not theirs to choose.
  explicit Communicator(const std::string& configurationPath);
  Communicator(const Communicator&) = delete;
  Communicator& operator=(const Communicator&) = delete;
  ~Communicator() = default;

  // Asks for a data-exchange token; the result string carries the answer with
  // the decrypted token as its last element decodedExchangeToken. Only this
  // operation uses exchangeKey: as the AES key of the decryption.
  Text TokenExchangeOperation(const Text& requestId, const Text& login, const Text& password,
                              const Text& taxNumber, const Text& xmlSignkey, const Text& exchangeKey,
                              const Text& softwareId) const;

  // Submits the invoice documents (XML texts, any text is accepted) with one
  // operation text per document ("CREATE", "MODIFY", "STORNO", "ANNUL" or 0 to
  // 3); operation texts beyond the documents are ignored. technicalAnnulment
  // is false in every request. exchangeKey is not used.
  Text ManageInvoiceOperation(const Text& requestId, const Text& login, const Text& password,
                              const Text& taxNumber, const Text& xmlSignkey, const Text& exchangeKey,
                              const Text& exchangeToken, const TextList& operations,
                              const TextList& unsecuredxmls, const Text& softwareId) const;

  // Asks for the processing state of the invoices of a transaction;
  // returnOriginalRequest asks for the submitted data too (the element is
  // written only when true). exchangeKey is not used.
  Text QueryInvoiceStatusOperation(const Text& requestId, const Text& login, const Text& password,
                                   const Text& taxNumber, const Text& xmlSignkey, const Text& exchangeKey,
                                   const Text& transactionId, bool returnOriginalRequest,
                                   const Text& softwareId) const;

  // Writes one entry: appends lines and CR LF to the file at path (created
  // owner-only when missing), then, if showInConsole, writes lines and a line
  // end to standard output. The entry is whole or absent. Throws
  // LogWriteError naming the path and the cause when the entry cannot be
  // written.
  void Logger(std::string_view lines, std::string_view path, bool showInConsole) const;

  // The operation-failure entry and the calling thread's last failure
  // (LogAndArchive::LogOperationFailure). Never throws.
  void LogOperationFailure(std::string_view message, Common::FailureKind kind = Common::FailureKind::Other) const noexcept {
    log_.LogOperationFailure(message, kind);
  }
  // An entry about something the operation went on without
  // (LogAndArchive::LogNotice). Never throws; returns whether it was written.
  bool LogNotice(std::string_view text) const noexcept { return log_.LogNotice(text); }

 protected:
  // ---- seams for tests -------------------------------------------------------

  using Clock = std::function<api::xml::DateTime()>;
  // Replaces the HTTP transport (the process-wide default one). The transport
  // must outlive the communicator. Set it before the communicator is used.
  void SetHttpTransport(platform::HttpTransport& transport) { httpTransport_ = &transport; }
  // Replaces the source of the local time of log timestamps and archive file
  // names (DateTime::Now by default).
  void SetLocalClock(Clock clock) { log_.SetLocalClock(std::move(clock)); }
  // Replaces how long a log or archive entry waits for a busy file
  // (LogFile::kDefaultLockWait by default). Set it before use.
  void SetLogLockWait(std::chrono::milliseconds wait) { log_.SetLockWait(wait); }
  // Replaces the source of the request time in the header (DateTime::UtcNow
  // by default).
  void SetUtcClock(Clock clock) { utcClock_ = std::move(clock); }

 private:
  // The three envelope blocks, each a new block filled from the arguments
  // and the configuration.
  std::unique_ptr<api::v1::SoftwareType> GetSoftwareType(const Text& softwareId) const;
  std::unique_ptr<api::v1::BasicHeaderType> GetHeaderType(const Text& requestId) const;
  std::unique_ptr<api::v1::UserHeaderType> GetUserHeaderType(const Text& login, const Text& taxNumber,
                                                             const Text& password,
                                                             const Text& requestSignature) const;
  // The header, the request signature and the user block of a request signed
  // without per-item values.
  template <class Request>
  void FillEnvelope(Request& request, const Text& requestId, const Text& login, const Text& password,
                    const Text& taxNumber, const Text& xmlSignkey) const;

  // The request signature: the SHA-512 hex digest text of the signature base
  // (requestId, timestamp in UTC as "yyyyMMddHHmmss", xmlSignkey and, in the
  // second form, the invoice checksums). Nothing is logged.
  std::string GenerateRequestSignature(const Text& requestId, api::xml::DateTime timestamp,
                                       const Text& xmlSignkey) const;
  std::string GenerateRequestSignature(const Text& requestId, api::xml::DateTime timestamp,
                                       const Text& xmlSignkey,
                                       const std::vector<std::optional<std::string>>& invoiceCRCs) const;

  // The request pipeline with the fixed API 1.x error answers; a token
  // exchange answer is replaced by its TokenExchangeResponseExt.
  template <class T, class U>
  Text SendRequest(const std::string& uri, const std::string& path, const T& requestType,
                   const Text& exchangeKey) const;

  // In this order: each reads what the one before it read.
  Common::SettingsCollection settings_;
  std::string loggerpath_;
  std::string xmlpath_;
  std::string cipherMode_;
  std::int32_t requestVersion_;
  Common::LogAndArchive log_;
  platform::HttpTransport* httpTransport_ = nullptr;  // null: the default transport
  Clock utcClock_;
};

}  // namespace kelvo::Communication
