// kelvo-cli: checks a technical user's credentials, submits invoice files,
// follows a transaction, lists transactions, looks invoices up and queries
// taxpayers, through the object interface
// of Kelvo.Communication.so. Run `kelvo-cli --help`.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "AnswerText.h"
#include "Credentials.h"
#include "ResultOutput.h"
#include "SignatureExplainer.h"
#include "Kelvo/Communication.h"

namespace {

using kelvo::cli::Credentials;
using kelvo::cli::First;

// Printed as it stands by --help. The exit statuses it lists are the constants below, returned by
// the command functions and by main.
constexpr const char* kUsage = R"(usage: kelvo-cli [OPTIONS] COMMAND [ARGUMENTS]

Commands:
  check-credentials             ask for an exchange token: does the service accept the user?
  submit [--operation OP] FILE...
                                submit invoice files (XML) in one request, OP being CREATE
                                (the default), MODIFY or STORNO for every file; prints the
                                transaction identifier
  status [--wait] [--original] TRANSACTION_ID
                                the processing state of a transaction; --wait asks again
                                until every invoice is processed and then exits with 1 when
                                any was ABORTED, --original asks for the submitted data too
  taxpayer TAXNUMBER            look up a taxpayer by its tax number (eight digits)
  transactions [--status STATUS] [--page N] FROM TO
                                the transactions the service received between FROM and TO
                                (date-times such as 2024-03-01T00:00:00Z), one per line;
                                how to find the transaction of a submission whose answer
                                was lost. STATUS: RECEIVED, PROCESSING, SAVED, FINISHED, NOTIFIED
  invoice-check [--inbound SUPPLIER] NUMBER
                                does the service know the invoice NUMBER (issued by us, or
                                with --inbound received from the supplier's tax number)
  invoice-chain [--inbound] [--partner TAXNUMBER] [--page N] NUMBER
                                the invoice NUMBER and the invoices modifying it
  explain-signature [--operation OP] REQUEST_ID TIMESTAMP [FILE...]
  explain-signature --entry FILE
                                the request signature taken apart, for a service that answers
                                INVALID_REQUEST_SIGNATURE: the signature base (signing key
                                masked), each operation hash with its input, the signature. Give
                                the request's identifier, its timestamp (e.g.
                                2024-03-01T10:20:30.123Z) and the submitted files with their
                                operation OP (CREATE, MODIFY, STORNO, ANNUL; default CREATE), or
                                a FILE holding a request entry copied from the log, whose
                                signature is compared (exit status 1 when it differs)

Options:
  --config DIR        the folder whose Kelvo.Communication.dll.config is used; the tool
                      runs in that folder, as a host does (default: the current folder)
  --credentials FILE  the technical user, one "key = value" per line: login, password,
                      signKey, exchangeKey, taxNumber and optionally softwareId. The file
                      must be private to its owner (chmod 600). Default: $KELVO_CREDENTIALS,
                      else ~/.config/kelvo/credentials
  --xml               print the service's whole answer as well
  --verbose           show the library's console echo (log entries, signature bases) on
                      standard error; without it the echo is dropped, and standard output
                      carries the tool's results only
  --help              this text

Every request is checked against the service's simple rules before it is sent
(checkBeforeSending): at most 100 documents, each an API 3.0 invoice, at most 10 MB, the
forms of the request identifier, login, software identifier and tax numbers.

Credentials are never taken from the command line. Exit status:
  0  the service answered OK
  1  the service answered with an error, or (status --wait) an invoice was ABORTED or
     never processed
  2  a usage or configuration problem
  3  the request failed before it was sent: nothing reached the service, the same
     command may simply be run again (standard error says why, in the library's words)
  4  the request failed on its way: the service could not be reached, did not answer,
     or its answer could not be read. It may have been received: check with status
     (or the service's transaction list) before submitting the same invoices again
A failure is explained on standard error; the log file named in the configuration tells
the details.
)";

// Thrown for bad arguments, files that cannot be read and a folder that cannot be used; main turns
// it into exit status 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The library returned no answer: the request failed before or on its way.
struct RequestFailure : std::runtime_error {
  // inTransit chooses between exit status 4 (failed on its way) and 3 (failed before sending).
  RequestFailure(const std::string& why, bool failedInTransit)
      : std::runtime_error(why), inTransit(failedInTransit) {}
  bool inTransit;
};

// Exit statuses other than success; success is written as a literal 0.
constexpr int kServiceRefused = 1;
constexpr int kUsageProblem = 2;
constexpr int kFailedBeforeSending = 3;
constexpr int kFailedInTransit = 4;

// Global options may stand before or after the command. Every other word after the command lands
// in arguments, in order.
struct Options {
  std::optional<std::string> configFolder;
  std::optional<std::string> credentialsFile;
  bool xml = false;
  bool verbose = false;
  std::string command;
  std::vector<std::string> arguments;
};

// Walks argv once. --config, --credentials, --xml and --verbose are recognised anywhere, the first
// other word becomes the command, and every later word is passed on. For "status --xml --wait T1"
// the command is status, xml is true and the arguments are {"--wait", "T1"}.
Options ParseOptions(int argc, char** argv) {
  Options options;
  int i = 1;
  // Takes the next word as the option's value and advances i, so the loop skips it; throws when
  // the option is the last word.
  const auto value = [&](const std::string& option) {
    if (i + 1 >= argc) throw UsageError(option + " needs a value");
    return std::string(argv[++i]);
  };
  for (; i < argc; ++i) {
    const std::string argument = argv[i];
    // --help wins at any position and skips the check that a command was given.
    if (argument == "--help" || argument == "-h") {
      options.command = "help";
      return options;
    }
    if (argument == "--config") {
      options.configFolder = value(argument);
    } else if (argument == "--credentials") {
      options.credentialsFile = value(argument);
    } else if (argument == "--xml") {
      options.xml = true;
    } else if (argument == "--verbose") {
      options.verbose = true;
    } else if (argument.rfind("--", 0) == 0 && options.command.empty()) {
      throw UsageError("unknown option " + argument);
    } else if (options.command.empty()) {
      options.command = argument;
    } else {
      options.arguments.push_back(argument);
    }
  }
  if (options.command.empty()) throw UsageError("no command given");
  return options;
}

std::string DefaultCredentialsFile() {
  // An empty KELVO_CREDENTIALS counts as unset.
  if (const char* file = std::getenv("KELVO_CREDENTIALS"); file != nullptr && *file != '\0') return file;
  const char* home = std::getenv("HOME");
  if (home == nullptr) throw UsageError("no --credentials given and HOME is not set");
  return std::string(home) + "/.config/kelvo/credentials";
}

// The UTC second as fourteen digits, then the last five digits of the process id, then a counter
// for this process, so two requests of one run differ even within the same second. A process id of
// 1234567 contributes 34567.
std::string RequestId() {
  static int counter = 0;
  const auto now = std::chrono::system_clock::now();
  const auto seconds = std::chrono::system_clock::to_time_t(now);
  char stamp[20];
  // Fourteen digits and the terminating NUL fit in stamp.
  std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", std::gmtime(&seconds));
  return "CLI" + std::string(stamp) + std::to_string(::getpid() % 100000) + "_" +
         std::to_string(++counter);
}

// Reads the whole file in binary, so its bytes reach the caller unchanged. It serves invoices, log
// entries and the configuration.
std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw UsageError("cannot read " + path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The configuration file of the working folder, read by the library through a
// private copy that adds checkBeforeSending=true (the last listing of a key
// wins): the tool refuses what the service would refuse before sending it.
KelvoV3Communicator* CreateCheckingCommunicator(char** error) {
  // Read relative to the current folder, which Run has already changed to the --config folder.
  constexpr const char* kConfiguration = "Kelvo.Communication.dll.config";
  std::string text;
  try {
    text = ReadText(kConfiguration);
  } catch (const UsageError&) {
    // Every failure on the way to the copy falls back to the plain configuration, and the
    // library's own error then says what is wrong.
    return KelvoV3Communicator_Create(error);  // the library tells what is missing
  }
  // The key goes just before the last </appSettings>, so it is the last listing of
  // checkBeforeSending.
  const std::size_t end = text.rfind("</appSettings>");
  if (end == std::string::npos) return KelvoV3Communicator_Create(error);
  text.insert(end, "<add key=\"checkBeforeSending\" value=\"true\"/>");
  // The copy sits in the temporary folder, named after the process id.
  const auto copy = std::filesystem::temp_directory_path() /
                    ("kelvo-cli-" + std::to_string(::getpid()) + ".config");
  {
    std::ofstream file(copy, std::ios::binary | std::ios::trunc);
    // The stream has already created the file. It becomes owner-only before any text is written
    // into it.
    std::filesystem::permissions(copy, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    file << text;
    // The stream state is checked after writing; the closing brace then closes the file before the
    // library reads it.
    if (!file) return KelvoV3Communicator_Create(error);
  }
  // The library reads the copy here. The copy is removed right after, whether or not creation
  // succeeded.
  KelvoV3Communicator* communicator = KelvoV3Communicator_CreateFromFile(copy.c_str(), error);
  std::error_code ignored;
  std::filesystem::remove(copy, ignored);
  return communicator;
}

// A communicator of the library for the whole run, with the user's credentials.
class Session {
 public:
  // A communicator that cannot be created becomes a runtime_error, which main turns into exit
  // status 2.
  Session(Credentials credentials, bool printXml)
      : credentials_(std::move(credentials)), printXml_(printXml) {
    char* error = nullptr;
    communicator_ = CreateCheckingCommunicator(&error);
    if (communicator_ == nullptr) {
      // Take copies the library's error text and releases it.
      const std::string why = Take(error).value_or("unknown reason");
      throw std::runtime_error("the configuration cannot be used: " + why);
    }
  }
  // The Session holds the only pointer, and copying is deleted, so Destroy runs exactly once.
  ~Session() { KelvoV3Communicator_Destroy(communicator_); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The answer when the service said OK; otherwise nothing, after saying
  // why. Without an answer the request failed: RequestFailure.
  std::optional<std::string> Check(char* result) const {
    // A null result means the library gave no answer at all.
    const auto answer = Take(result);
    if (!answer) {
      // The library tells why every failed call failed.
      const int stage = KelvoLastErrorStage();
      // Any stage other than KELVO_FAILED_IN_TRANSIT is reported as a failure before sending.
      const auto why = Take(KelvoLastErrorText());
      throw RequestFailure(why.value_or("(the library gave no reason)"),
                           stage == KELVO_FAILED_IN_TRANSIT);
    }
    // With --xml the whole answer goes to the results, token masked, before its funcCode is
    // judged.
    if (printXml_) std::cout << kelvo::cli::Printable(*answer) << "\n";
    // Only "OK" gives the answer back. Any other funcCode, or none, prints errorCode, message and
    // each technical validation message on standard error, and the caller exits with 1.
    const std::string funcCode = First(*answer, "funcCode");
    if (funcCode == "OK") return answer;
    std::cerr << "The service answered " << (funcCode.empty() ? "without a result" : funcCode);
    if (const auto code = First(*answer, "errorCode"); !code.empty()) std::cerr << " " << code;
    if (const auto message = First(*answer, "message"); !message.empty()) std::cerr << ": " << message;
    std::cerr << "\n";
    for (const auto& detail : kelvo::cli::Blocks(*answer, "technicalValidationMessages")) {
      std::cerr << "  " << First(detail, "message") << "\n";
    }
    return std::nullopt;
  }

  // Each call builds a new request identifier.
  std::optional<std::string> TokenExchange() const {
    const auto& c = credentials_;
    return Check(KelvoV3Communicator_TokenExchangeOperation(
        communicator_, RequestId().c_str(), c.login.c_str(), c.password.c_str(),
        c.taxNumber.c_str(), c.signKey.c_str(), c.exchangeKey.c_str(), SoftwareId()));
  }

  std::optional<std::string> Submit(const std::string& exchangeToken, const std::string& operation,
                                    const std::vector<std::string>& documents) const {
    // Two parallel arrays, one entry per document, each holding the same operation pointer. The
    // text pointers point into the caller's strings and are valid only during the call.
    std::vector<const char*> operations, texts;
    for (const auto& document : documents) {
      operations.push_back(operation.c_str());
      texts.push_back(document.c_str());
    }
    // A null pointer ends each list.
    operations.push_back(nullptr);
    texts.push_back(nullptr);
    const auto& c = credentials_;
    return Check(KelvoV3Communicator_ManageInvoiceOperation(
        communicator_, RequestId().c_str(), c.login.c_str(), c.password.c_str(),
        c.taxNumber.c_str(), c.signKey.c_str(), c.exchangeKey.c_str(), exchangeToken.c_str(),
        operations.data(), texts.data(), SoftwareId()));
  }

  std::optional<std::string> Status(const std::string& transactionId, bool original) const {
    const auto& c = credentials_;
    return Check(KelvoV3Communicator_QueryInvoiceStatusOperation(
        communicator_, RequestId().c_str(), c.login.c_str(), c.password.c_str(),
        c.taxNumber.c_str(), c.signKey.c_str(), c.exchangeKey.c_str(), transactionId.c_str(),
        original ? 1 : 0, SoftwareId()));
  }

  std::optional<std::string> Taxpayer(const std::string& taxNumber) const {
    const auto& c = credentials_;
    return Check(KelvoV3Communicator_QueryTaxpayerOperation(
        communicator_, RequestId().c_str(), c.login.c_str(), c.password.c_str(),
        c.taxNumber.c_str(), c.signKey.c_str(), c.exchangeKey.c_str(), nullptr, SoftwareId(),
        taxNumber.c_str()));
  }

  // A missing status is passed as a null pointer.
  std::optional<std::string> TransactionList(int page, const std::string& from, const std::string& to,
                                             const std::optional<std::string>& status) const {
    const auto& c = credentials_;
    return Check(KelvoV3Communicator_QueryTransactionListOperation(
        communicator_, RequestId().c_str(), c.login.c_str(), c.password.c_str(), c.taxNumber.c_str(),
        c.signKey.c_str(), SoftwareId(), page, from.c_str(), to.c_str(), status ? status->c_str() : nullptr));
  }

  std::optional<std::string> InvoiceCheck(const std::string& number, const char* direction,
                                          const std::optional<std::string>& supplier) const {
    const auto& c = credentials_;
    return Check(KelvoV3Communicator_QueryInvoiceCheckOperation(
        communicator_, RequestId().c_str(), c.login.c_str(), c.password.c_str(), c.taxNumber.c_str(),
        c.signKey.c_str(), SoftwareId(), number.c_str(), direction, supplier ? supplier->c_str() : nullptr, -1));
  }

  std::optional<std::string> InvoiceChain(int page, const std::string& number, const char* direction,
                                          const std::optional<std::string>& partner) const {
    const auto& c = credentials_;
    return Check(KelvoV3Communicator_QueryInvoiceChainDigestOperation(
        communicator_, RequestId().c_str(), c.login.c_str(), c.password.c_str(), c.taxNumber.c_str(),
        c.signKey.c_str(), SoftwareId(), page, number.c_str(), direction, partner ? partner->c_str() : nullptr));
  }

  // The upper-case hex SHA3-512 of text, as the library computes it.
  std::string Sha3Hex(const std::string& text) const {
    // Throws when the library returns no digest; the library's string is copied and released.
    const auto digest = Take(KelvoV3Communicator_GenerateSHA3_512Hash(communicator_, text.c_str()));
    if (!digest) throw std::runtime_error("the library gave no digest");
    return *digest;
  }
  // The signing key, for explain-signature, which computes signatures without sending anything.
  const std::string& SignKey() const { return credentials_.signKey; }

 private:
  // The string is copied before ReleaseResultString frees it. Null gives nullopt, so a missing
  // answer and a missing error text look the same to callers.
  static std::optional<std::string> Take(char* result) {
    if (result == nullptr) return std::nullopt;
    std::string copy(result);
    ReleaseResultString(result);
    return copy;
  }
  // A null pointer when the credentials name no software identifier.
  const char* SoftwareId() const {
    return credentials_.softwareId ? credentials_.softwareId->c_str() : nullptr;
  }

  Credentials credentials_;
  bool printXml_;
  // Set in the constructor, which throws when it stays null; released only by the destructor.
  KelvoV3Communicator* communicator_ = nullptr;
};

// A successful token exchange is the proof that the service accepts the credentials.
int CheckCredentials(const Session& session, const Options& options) {
  if (!options.arguments.empty()) throw UsageError("check-credentials takes no arguments");
  const auto answer = session.TokenExchange();
  if (!answer) return kServiceRefused;
  std::cout << "The credentials are accepted: an exchange token was issued, valid from "
            << First(*answer, "tokenValidityFrom") << " to " << First(*answer, "tokenValidityTo")
            << ".\n";
  return 0;
}

int Submit(const Session& session, const Options& options) {
  std::string operation = "CREATE";
  std::vector<std::string> files;
  for (std::size_t i = 0; i < options.arguments.size(); ++i) {
    if (options.arguments[i] == "--operation") {
      if (i + 1 >= options.arguments.size()) throw UsageError("--operation needs a value");
      operation = options.arguments[++i];
    } else {
      files.push_back(options.arguments[i]);
    }
  }
  if (files.empty()) throw UsageError("submit needs at least one invoice file");
  std::vector<std::string> documents;
  // Every file is read before any request is made, so a missing file costs no request.
  for (const auto& file : files) documents.push_back(ReadText(file));
  const auto token = session.TokenExchange();
  if (!token) return kServiceRefused;
  // The exchange token comes from the first answer. Its decrypted text goes with the submission,
  // all documents in one request.
  const auto answer = session.Submit(First(*token, "decodedExchangeToken"), operation, documents);
  if (!answer) return kServiceRefused;
  std::cout << "Submitted " << files.size() << " invoice(s) as transaction "
            << First(*answer, "transactionId") << ".\n";
  return 0;
}

// What the invoices of a transaction came to.
struct TransactionOutcome {
  bool processed = false;  // every invoice DONE or ABORTED
  bool aborted = false;    // at least one invoice ABORTED
};

// Prints one line per invoice of the transaction and its messages.
TransactionOutcome PrintStatus(const std::string& answer) {
  TransactionOutcome outcome;
  // Starts true and is cleared by any invoice not yet DONE or ABORTED.
  bool processed = true;
  const auto results = kelvo::cli::Blocks(answer, "processingResult");
  for (const auto& result : results) {
    const std::string state = First(result, "invoiceStatus");
    std::cout << "invoice " << First(result, "index") << ": " << state << "\n";
    for (const char* kind : {"technicalValidationMessages", "businessValidationMessages"}) {
      for (const auto& message : kelvo::cli::Blocks(result, kind)) {
        std::cout << "  " << First(message, "validationResultCode") << " "
                  << First(message, "validationErrorCode") << ": " << First(message, "message")
                  << "\n";
      }
    }
    processed = processed && (state == "DONE" || state == "ABORTED");
    outcome.aborted = outcome.aborted || state == "ABORTED";
  }
  if (results.empty()) std::cout << "The service reports no invoices for this transaction.\n";
  // An empty list does not count as processed, so --wait keeps asking while the service reports no
  // invoices.
  outcome.processed = processed && !results.empty();
  return outcome;
}

int Status(const Session& session, const Options& options) {
  bool wait = false, original = false;
  std::optional<std::string> transactionId;
  for (const auto& argument : options.arguments) {
    if (argument == "--wait") {
      wait = true;
    } else if (argument == "--original") {
      original = true;
    } else if (!transactionId) {
      transactionId = argument;
    } else {
      throw UsageError("status takes one transaction identifier");
    }
  }
  if (!transactionId) throw UsageError("status needs a transaction identifier");
  // The first request plus up to 120 repeats, with one second of sleep before each repeat, so
  // waiting lasts at least two minutes before the tool gives up.
  for (int attempt = 0;; ++attempt) {
    const auto answer = session.Status(*transactionId, original);
    if (!answer) return kServiceRefused;
    const TransactionOutcome outcome = PrintStatus(*answer);
    if (!wait) return 0;
    // Every invoice is processed: exit 1 when any was ABORTED, otherwise 0.
    if (outcome.processed) return outcome.aborted ? kServiceRefused : 0;
    if (attempt >= 120) {
      std::cout << "Still not processed; giving up waiting.\n";
      return kServiceRefused;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
}

int Taxpayer(const Session& session, const Options& options) {
  if (options.arguments.size() != 1) throw UsageError("taxpayer needs one tax number");
  const auto answer = session.Taxpayer(options.arguments[0]);
  if (!answer) return kServiceRefused;
  // Only the text "true" counts as valid. An invalid number is still a normal answer and exits 0.
  if (First(*answer, "taxpayerValidity") != "true") {
    std::cout << "No valid taxpayer has the tax number " << options.arguments[0] << ".\n";
    return 0;
  }
  std::cout << First(*answer, "taxpayerName") << "\n";
  if (const auto shortName = First(*answer, "taxpayerShortName"); !shortName.empty()) {
    std::cout << "  short name: " << shortName << "\n";
  }
  // The three parts are joined with hyphens even when some are empty.
  std::cout << "  tax number: " << First(*answer, "taxpayerId") << "-" << First(*answer, "vatCode")
            << "-" << First(*answer, "countyCode") << "\n";
  for (const auto& address : kelvo::cli::Blocks(*answer, "taxpayerAddress")) {
    std::cout << "  address: " << First(address, "postalCode") << " " << First(address, "city")
              << ", " << First(address, "streetName") << " " << First(address, "publicPlaceCategory")
              << " " << First(address, "number") << "\n";
  }
  return 0;
}

// The arguments of a command: its "--name value" options (names listed in
// valued), its "--name" flags (listed in flags) and the rest in order.
struct CommandArguments {
  std::map<std::string, std::string> values;
  std::set<std::string> flags;
  std::vector<std::string> rest;
};

// A repeated valued option keeps its last value. A value is taken as given, even one that starts
// with "--".
CommandArguments SplitArguments(const std::vector<std::string>& arguments, const std::set<std::string>& valued,
                                const std::set<std::string>& flags) {
  CommandArguments split;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (valued.contains(argument)) {
      if (i + 1 >= arguments.size()) throw UsageError(argument + " needs a value");
      split.values[argument] = arguments[++i];
    } else if (flags.contains(argument)) {
      split.flags.insert(argument);
    } else if (argument.rfind("--", 0) == 0) {
      throw UsageError("unknown option " + argument);
    } else {
      split.rest.push_back(argument);
    }
  }
  return split;
}

int PageOf(const CommandArguments& arguments) {
  const auto found = arguments.values.find("--page");
  if (found == arguments.values.end()) return 1;
  try {
    // std::stoi takes the leading digits, so "2x" gives 2. Text without digits, or out of range,
    // becomes a UsageError.
    return std::stoi(found->second);
  } catch (const std::exception&) {
    throw UsageError("--page needs a number, not " + found->second);
  }
}

std::optional<std::string> ValueOf(const CommandArguments& arguments, const std::string& name) {
  const auto found = arguments.values.find(name);
  return found == arguments.values.end() ? std::nullopt : std::optional(found->second);
}

int Transactions(const Session& session, const Options& options) {
  // FROM and TO are passed on as text; their form is left to the library and the service.
  const auto arguments = SplitArguments(options.arguments, {"--status", "--page"}, {});
  if (arguments.rest.size() != 2) throw UsageError("transactions needs FROM and TO");
  const auto answer =
      session.TransactionList(PageOf(arguments), arguments.rest[0], arguments.rest[1], ValueOf(arguments, "--status"));
  if (!answer) return kServiceRefused;
  const auto transactions = kelvo::cli::Blocks(*answer, "transaction");
  for (const auto& transaction : transactions) {
    std::cout << First(transaction, "transactionId") << " received " << First(transaction, "insDate") << " "
              << First(transaction, "requestStatus") << " items " << First(transaction, "itemCount") << "\n";
  }
  std::cout << transactions.size() << " transaction(s), page " << First(*answer, "currentPage") << " of "
            << First(*answer, "availablePage") << ".\n";
  return 0;
}

int InvoiceCheck(const Session& session, const Options& options) {
  // Here --inbound takes a value, the supplier's tax number, while invoice-chain uses it as a
  // flag.
  const auto arguments = SplitArguments(options.arguments, {"--inbound"}, {});
  if (arguments.rest.size() != 1) throw UsageError("invoice-check needs one invoice number");
  const auto supplier = ValueOf(arguments, "--inbound");
  // OUTBOUND unless a supplier is given.
  const auto answer = session.InvoiceCheck(arguments.rest[0], supplier ? "INBOUND" : "OUTBOUND", supplier);
  if (!answer) return kServiceRefused;
  const bool known = First(*answer, "invoiceCheckResult") == "true";
  std::cout << "The service " << (known ? "knows" : "does not know") << " the invoice " << arguments.rest[0]
            << ".\n";
  return 0;
}

int InvoiceChain(const Session& session, const Options& options) {
  const auto arguments = SplitArguments(options.arguments, {"--partner", "--page"}, {"--inbound"});
  if (arguments.rest.size() != 1) throw UsageError("invoice-chain needs one invoice number");
  const auto answer = session.InvoiceChain(PageOf(arguments), arguments.rest[0],
                                           arguments.flags.contains("--inbound") ? "INBOUND" : "OUTBOUND",
                                           ValueOf(arguments, "--partner"));
  if (!answer) return kServiceRefused;
  const auto elements = kelvo::cli::Blocks(*answer, "invoiceChainDigest");
  for (const auto& element : elements) {
    std::cout << First(element, "invoiceNumber") << " " << First(element, "invoiceOperation") << " received "
              << First(element, "insDate") << "\n";
  }
  if (elements.empty()) std::cout << "The service knows no invoice of this chain.\n";
  return 0;
}

int ExplainSignature(const Session& session, const Options& options) {
  const auto arguments = SplitArguments(options.arguments, {"--operation", "--entry"}, {});
  kelvo::cli::SignatureInputs inputs;
  // --entry rules out positional words, and any --operation is ignored with it.
  if (const auto entry = ValueOf(arguments, "--entry")) {
    if (!arguments.rest.empty()) throw UsageError("explain-signature --entry takes no other arguments");
    inputs = kelvo::cli::InputsFromRequestEntry(ReadText(*entry));
  } else {
    if (arguments.rest.size() < 2) throw UsageError("explain-signature needs REQUEST_ID and TIMESTAMP");
    std::vector<std::string> documents;
    // Words after the first two are files. With none, the base has no hashes.
    for (std::size_t i = 2; i < arguments.rest.size(); ++i) documents.push_back(ReadText(arguments.rest[i]));
    inputs = kelvo::cli::InputsFromDocuments(arguments.rest[0], arguments.rest[1],
                                             ValueOf(arguments, "--operation").value_or("CREATE"), documents);
  }
  // Hashing goes through the session's library. The configuration and credentials must therefore
  // load even though no request is sent.
  const bool same = kelvo::cli::ExplainSignature(
      inputs, session.SignKey(), [&](const std::string& text) { return session.Sha3Hex(text); }, std::cout);
  // Exit 1 only when the entry's signature differs.
  return same ? 0 : kServiceRefused;
}

// The order matters. The command is chosen before any file or library work, file words are
// resolved against the starting folder before the move to --config, the output is split before the
// Session exists, and the Session reads its configuration from the new current folder.
int Run(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  if (options.command == "help") {
    std::cout << kUsage;
    return 0;
  }
  using Command = int (*)(const Session&, const Options&);
  Command command = nullptr;
  if (options.command == "check-credentials") command = CheckCredentials;
  if (options.command == "submit") command = Submit;
  if (options.command == "status") command = Status;
  if (options.command == "taxpayer") command = Taxpayer;
  if (options.command == "transactions") command = Transactions;
  if (options.command == "invoice-check") command = InvoiceCheck;
  if (options.command == "invoice-chain") command = InvoiceChain;
  if (options.command == "explain-signature") command = ExplainSignature;
  // A name that matches no command is a usage error.
  if (command == nullptr) throw UsageError("unknown command " + options.command);

  // Files named on the command line are relative to where the tool was
  // started, not to the configuration folder.
  const auto startFolder = std::filesystem::current_path();
  // Made absolute now, while the current folder is still the starting one.
  const auto credentialsPath =
      std::filesystem::absolute(options.credentialsFile.value_or(DefaultCredentialsFile()));
  Options resolved = options;
  // Only submit and explain-signature take file names.
  if (options.command == "submit" || options.command == "explain-signature") {
    for (auto& argument : resolved.arguments) {
      // Only words naming an existing path under the starting folder become absolute; other words,
      // such as request identifiers, stay as given.
      if (argument.rfind("--", 0) != 0 && std::filesystem::exists(startFolder / argument)) {
        argument = (startFolder / argument).string();
      }
    }
  }
  Credentials credentials = kelvo::cli::ReadCredentials(credentialsPath.string());
  if (options.configFolder) {
    std::error_code error;
    // The working folder changes for the rest of the run, since the configuration is read from the
    // current folder.
    std::filesystem::current_path(*options.configFolder, error);
    if (error) throw UsageError("cannot use the folder " + *options.configFolder + ": " + error.message());
  }
  // Done before the Session is created, so library output from creation on stays off the results.
  kelvo::cli::KeepLibraryEchoOffResults(options.verbose);
  const Session session(std::move(credentials), options.xml);
  return command(session, resolved);
}

}  // namespace

// Turns exceptions into exit statuses. UsageError gives 2, RequestFailure gives 3 or 4, and any
// other std::exception gives 2.
int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const UsageError& error) {
    std::cerr << "kelvo-cli: " << error.what() << "\n(kelvo-cli --help tells more)\n";
    return kUsageProblem;
  } catch (const RequestFailure& error) {
    std::cerr << "The request failed " << (error.inTransit ? "on its way" : "before it was sent")
              << ": " << error.what() << "\n";
    return error.inTransit ? kFailedInTransit : kFailedBeforeSending;
  } catch (const std::exception& error) {
    std::cerr << "kelvo-cli: " << error.what() << "\n";
    return kUsageProblem;
  }
}
