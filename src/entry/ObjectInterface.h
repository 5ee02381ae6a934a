#pragma once
// The object interface of one communicator class (KelvoV3Communicator_*,
// KelvoLegacyCommunicator_*...): handles of live communicators, and the
// boundary every call on a handle passes. Each call finds the live
// communicator behind its handle, runs on it and contains every failure,
// logging it to the log file the communicator was created with.
//
// A communicator class takes part through a description:
//
//   struct V3Objects {
//     using Communicator = kelvo::Communication::v3::Communicator;
//     using Handle = KelvoV3Communicator;                       // the opaque C type
//     static constexpr std::string_view kHandleName = "KelvoV3Communicator";
//     static constexpr bool kEchoEveryFailure = false;          // else as showInConsole says
//   };
//   using Objects = kelvo::entry::ObjectInterface<V3Objects>;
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

namespace kelvo::entry {

template <class Description>
class ObjectInterface {
 public:
  using Communicator = typename Description::Communicator;
  using Handle = typename Description::Handle;

  // Creates a communicator, which reads the configuration. On failure returns
  // null, and *errorText (when errorText is not null) receives the reason as
  // a result string; on success it receives null. Construction failures are
  // not logged: the log path itself may be what is missing.
  static Handle* Create(char** errorText) noexcept {
    if (errorText != nullptr) *errorText = nullptr;
    auto* handle = Contained<Handle*>(
        nullptr,
        [] {
          auto object = std::make_shared<Object>();
          object->logTarget = FindFailureLogTarget();
          if (Description::kEchoEveryFailure) object->logTarget.showInConsole = true;
          return reinterpret_cast<Handle*>(Registry().Add(std::move(object)));
        },
        [] { return FailureLogTarget{}; });
    if (handle == nullptr && errorText != nullptr) *errorText = LastErrorResultString();
    return handle;
  }

  // The communicator leaves the registry; calls running on it finish first.
  static void Destroy(Handle* handle) noexcept {
    try {
      Registry().Remove(IdOf(handle));
    } catch (...) {  // a communicator whose destruction fails is still gone
    }
  }

  // Runs body(communicator) and returns its result, or `failed` after
  // reporting what it raised.
  template <class Result, class Body>
  static Result On(const Handle* handle, Result failed, Body&& body) noexcept {
    std::shared_ptr<Object> object;
    return Contained<Result>(
        failed,
        [&] {
          object = Live(handle);
          return body(object->communicator);
        },
        [&] { return object ? object->logTarget : FailureLogTarget{}; });
  }

  // The same for a body that gives a text: a new result string, or null.
  template <class Body>
  static char* TextOn(const Handle* handle, Body&& body) noexcept {
    return On<char*>(handle, nullptr,
                     [&](Communicator& communicator) { return ToResultString(body(communicator)); });
  }

  // Logger(lines, path, showInConsole): 1 when the entry was written, else 0.
  static std::int32_t Logger(const Handle* handle, const char* lines, const char* path,
                             std::int32_t showInConsole) noexcept {
    return On<std::int32_t>(handle, 0, [&](Communicator& communicator) {
      const auto file = ReadString(path, "path");
      if (!file) throw ArgumentError("The argument path of Logger is missing");
      communicator.Logger(ReadString(lines, "lines").value_or(""), *file, showInConsole != 0);
      return std::int32_t{1};
    });
  }

 private:
  struct Object {
    Communicator communicator;
    FailureLogTarget logTarget;  // where failures of its calls are logged
  };

  static HandleRegistry<Object>& Registry() { return RegistryOf<Object>(); }

  static std::uintptr_t IdOf(const Handle* handle) { return reinterpret_cast<std::uintptr_t>(handle); }

  static std::shared_ptr<Object> Live(const Handle* handle) {
    auto object = Registry().Find(IdOf(handle));
    if (!object) {
      throw std::invalid_argument("The communicator handle is not a live " +
                                  std::string(Description::kHandleName) +
                                  " (never created, or already destroyed)");
    }
    return object;
  }
};

// Runs an operation of a communicator with arguments read by one of the
// Read... functions of ServiceArguments.h.
template <class Communicator, class Operation, class Arguments>
std::optional<std::string> Run(const Communicator& communicator, Operation operation, Arguments&& arguments) {
  return std::apply(std::bind_front(operation, &communicator), std::forward<Arguments>(arguments));
}

}  // namespace kelvo::entry
