#pragma once
// The object interface of one communicator class (KelvoV3Communicator_*,
// KelvoV2Communicator_*, KelvoLegacyCommunicator_*): what its exported
// functions do, written once. Each
// function finds the live communicator behind its handle, copies and checks
// the host's arguments, runs the operation and contains every failure,
// logging it through that communicator.
//
// Interface names the class:
//   using Communicator = ...;  // an OnlineInvoiceCommunicator, or the legacy one
//   using Handle = ...;        // the opaque handle type of the C header
//   static constexpr std::string_view kHandleName = "...";
// Each generation's exports forward to ObjectInterface<Interface>; a function
// is instantiated only for the classes whose exports use it (the legacy
// communicator has three operations and Logger).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "entry/Containment.h"
#include "entry/HandleRegistry.h"
#include "entry/Marshal.h"
#include "entry/ObjectArguments.h"
#include "entry/ServiceArguments.h"

namespace kelvo::entry {

template <class Interface>
class ObjectInterface {
 public:
  using Communicator = typename Interface::Communicator;
  using Handle = typename Interface::Handle;

  // A communicator reading the configuration file of the working folder.
  static Handle* Create(char** errorText) noexcept {
    return CreateHandle(errorText, [] { return std::make_shared<Object>(); });
  }

  // A communicator reading the configuration file at configPath.
  static Handle* CreateFromFile(const char* configPath, char** errorText) noexcept {
    return CreateHandle(errorText, [&] {
      const std::optional<std::string> path = ReadString(configPath, "configPath");
      if (!path) throw ArgumentError("The configuration file path (configPath) is missing");
      return std::make_shared<Object>(*path);
    });
  }

  static void Destroy(Handle* handle) noexcept {
    try {
      Registry().Remove(IdOf(handle));
    } catch (...) {  // a communicator whose destruction fails is still gone
    }
  }

  // Runs `body` on the handle's communicator and contains what it raises.
  template <class Result, class Body>
  static Result OnObject(const Handle* handle, Result failed, Body&& body) noexcept {
    std::shared_ptr<Object> object;
    return Contained<Result>(
        failed,
        [&] {
          object = Live(handle);
          return body(std::as_const(object->communicator));
        },
        [&](std::string_view message) { ReportFailure(object ? &object->communicator : nullptr, message); });
  }

  // The same for a body that gives a text: a new result string, or null.
  template <class Body>
  static char* TextOnObject(const Handle* handle, Body&& body) noexcept {
    return OnObject<char*>(handle, nullptr, [&](const Communicator& communicator) {
      bool substituted = false;
      char* result = ToResultString(body(communicator), &substituted);
      if (substituted) communicator.LogNotice(kSubstitutionNotice);
      return result;
    });
  }

  // Runs an operation of the communicator with arguments read by one of the
  // Read... functions of ServiceArguments.h.
  template <class Operation, class Arguments>
  static std::optional<std::string> Run(const Communicator& communicator, Operation operation,
                                        Arguments&& arguments) {
    return std::apply(std::bind_front(operation, &communicator), std::forward<Arguments>(arguments));
  }

  // ---- the operations whose arguments every generation shares -------------------

  static char* TokenExchangeOperation(const Handle* handle, const char* requestId, const char* login,
                                      const char* password, const char* taxNumber,
                                      const char* xmlSignkey, const char* exchangeKey,
                                      const char* softwareId) noexcept {
    return TextOnObject(handle, [&](const Communicator& c) {
      return Run(c, &Communicator::TokenExchangeOperation,
                 ReadTokenExchange(requestId, login, password, taxNumber, xmlSignkey, exchangeKey,
                                   softwareId));
    });
  }

  static char* ManageInvoiceOperation(const Handle* handle, const char* requestId, const char* login,
                                      const char* password, const char* taxNumber,
                                      const char* xmlSignkey, const char* exchangeKey,
                                      const char* exchangeToken, const char* const* operations,
                                      const char* const* unsecuredxmls,
                                      const char* softwareId) noexcept {
    return TextOnObject(handle, [&](const Communicator& c) {
      return Run(c, &Communicator::ManageInvoiceOperation,
                 ReadSubmission(requestId, login, password, taxNumber, xmlSignkey, exchangeKey,
                                exchangeToken, operations, unsecuredxmls, softwareId));
    });
  }

  static char* QueryInvoiceStatusOperation(const Handle* handle, const char* requestId,
                                           const char* login, const char* password,
                                           const char* taxNumber, const char* xmlSignkey,
                                           const char* exchangeKey, const char* transactionId,
                                           std::int32_t returnOriginalRequest,
                                           const char* softwareId) noexcept {
    return TextOnObject(handle, [&](const Communicator& c) {
      return Run(c, &Communicator::QueryInvoiceStatusOperation,
                 ReadInvoiceStatusQuery(requestId, login, password, taxNumber, xmlSignkey, exchangeKey,
                                        transactionId, returnOriginalRequest, softwareId));
    });
  }

  static char* ManageAnnulmentOperation(const Handle* handle, const char* requestId, const char* login,
                                        const char* password, const char* taxNumber,
                                        const char* xmlSignkey, const char* exchangeKey,
                                        const char* exchangeToken, const char* const* operations,
                                        const char* const* unsecuredxmls,
                                        const char* softwareId) noexcept {
    return TextOnObject(handle, [&](const Communicator& c) {
      return Run(c, &Communicator::ManageAnnulmentOperation,
                 ReadSubmission(requestId, login, password, taxNumber, xmlSignkey, exchangeKey,
                                exchangeToken, operations, unsecuredxmls, softwareId));
    });
  }

  static char* QueryInvoiceDataOperation(const Handle* handle, const char* requestId, const char* login,
                                         const char* password, const char* taxNumber,
                                         const char* xmlSignkey, const char* softwareId,
                                         const char* invoiceNumber, const char* invoiceDirection,
                                         const char* supplierTaxNumber,
                                         std::int32_t batchIndex) noexcept {
    return TextOnObject(handle, [&](const Communicator& c) {
      return c.QueryInvoiceDataOperation(
          ReadString(requestId, "requestId"), ReadString(login, "login"), ReadString(password, "password"),
          ReadString(taxNumber, "taxNumber"), ReadString(xmlSignkey, "xmlSignkey"),
          ReadString(softwareId, "softwareId"), ReadString(invoiceNumber, "invoiceNumber"),
          ReadString(invoiceDirection, "invoiceDirection"),
          ReadString(supplierTaxNumber, "supplierTaxNumber"), batchIndex);
    });
  }

  // invoiceParams: the XML text of an invoiceQueryParams element of the
  // communicator's generation, or null.
  static char* QueryInvoiceDigestOperation(const Handle* handle, const char* requestId,
                                           const char* login, const char* password,
                                           const char* taxNumber, const char* xmlSignkey,
                                           const char* softwareId, const char* invoiceDirection,
                                           std::int32_t page, const char* invoiceParams) noexcept {
    using DigestRequest = typename Communicator::MessageClasses::QueryInvoiceDigestRequest;
    return TextOnObject(handle, [&](const Communicator& c) {
      const auto params = ReadInvoiceQueryParams<DigestRequest>(ReadString(invoiceParams, "invoiceParams"));
      return c.QueryInvoiceDigestOperation(
          ReadString(requestId, "requestId"), ReadString(login, "login"), ReadString(password, "password"),
          ReadString(taxNumber, "taxNumber"), ReadString(xmlSignkey, "xmlSignkey"),
          ReadString(softwareId, "softwareId"), ReadString(invoiceDirection, "invoiceDirection"), page,
          params);
    });
  }

  // ---- what the base class offers ------------------------------------------------

  static std::int32_t Logger(const Handle* handle, const char* lines, const char* path,
                             std::int32_t showInConsole) noexcept {
    return OnObject<std::int32_t>(handle, 0, [&](const Communicator& c) {
      const auto file = ReadString(path, "path");
      if (!file) throw ArgumentError("The argument path of Logger is missing");
      c.Logger(ReadString(lines, "lines").value_or(""), *file, showInConsole != 0);
      return std::int32_t{1};
    });
  }

  static char* GenerateSHA512Hash(const Handle* handle, const char* s) noexcept {
    return TextOnObject(handle, [&](const Communicator& c) {
      return std::optional<std::string>(c.GenerateSHA512Hash(ReadString(s, "s")));
    });
  }

  static char* GenerateSHA3_512Hash(const Handle* handle, const char* s) noexcept {
    return TextOnObject(handle, [&](const Communicator& c) {
      return std::optional<std::string>(c.GenerateSHA3_512Hash(ReadString(s, "s")));
    });
  }

  static char* GenerateRequestSignature(const Handle* handle, const char* requestId, const char* timestamp,
                                        const char* xmlSignkey) noexcept {
    return TextOnObject(handle, [&](const Communicator& c) {
      return std::optional<std::string>(c.GenerateRequestSignature(
          ReadString(requestId, "requestId"), ReadTimestampText(ReadString(timestamp, "timestamp")),
          ReadString(xmlSignkey, "xmlSignkey")));
    });
  }

  static char* GenerateRequestSignatureWithItems(const Handle* handle, const char* requestId,
                                                 const char* timestamp, const char* xmlSignkey,
                                                 const char* const* invoiceElements) noexcept {
    return TextOnObject(handle, [&](const Communicator& c) {
      return std::optional<std::string>(c.GenerateRequestSignature(
          ReadString(requestId, "requestId"), ReadTimestampText(ReadString(timestamp, "timestamp")),
          ReadString(xmlSignkey, "xmlSignkey"), ReadStringArray(invoiceElements, "invoiceElements")));
    });
  }

 private:
  struct Object {
    Object() = default;
    explicit Object(const std::string& configurationPath) : communicator(configurationPath) {}

    Communicator communicator;
  };

  // Registers the communicator makeObject constructs and returns its handle;
  // on failure null, with the reason in *errorText when the host asked for it.
  // Construction failures are not logged: the log path may be what is missing.
  template <class MakeObject>
  static Handle* CreateHandle(char** errorText, MakeObject&& makeObject) noexcept {
    if (errorText != nullptr) *errorText = nullptr;
    auto* handle = Contained<Handle*>(
        nullptr, [&] { return reinterpret_cast<Handle*>(Registry().Add(makeObject())); },
        [](std::string_view message) { ReportFailure<Communicator>(nullptr, message); });
    if (handle == nullptr && errorText != nullptr) *errorText = LastErrorResultString();
    return handle;
  }

  static HandleRegistry<Object>& Registry() { return RegistryOf<Object>(); }

  static std::uintptr_t IdOf(const Handle* handle) { return reinterpret_cast<std::uintptr_t>(handle); }

  static std::shared_ptr<Object> Live(const Handle* handle) {
    auto object = Registry().Find(IdOf(handle));
    if (!object) {
      throw std::invalid_argument("The communicator handle is not a live " + std::string(Interface::kHandleName) +
                                  " (never created, or already destroyed)");
    }
    return object;
  }
};

}  // namespace kelvo::entry
