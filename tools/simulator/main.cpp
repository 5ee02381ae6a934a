// kelvo-simulator: a local stand-in for the Online Invoice System service's
// API 3.0, API 2.0 and API 1.x, for tests and the demo. See README.md for the options.
#include <libxml/parser.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Control.h"
#include "Directory.h"
#include "Faults.h"
#include "Front.h"
#include "HttpServer.h"
#include "LegacyService.h"
#include "Service.h"
#include "Tls.h"
#include "Xml.h"

namespace {

using namespace kelvo::simulator;

// Settings gathered from the command line by ParseOptions. The service and front settings are
// handed to Service, LegacyService and ServiceFront. Ports left at 0 ask for any free port, as the
// help text says.
struct Options {
  int port = 0;
  int controlPort = 0;
  bool https = false;
  TlsOptions tls;
  std::optional<std::filesystem::path> users;
  std::optional<std::filesystem::path> schemas;
  Fault fault = Fault::None;
  long delayMs = 0;
  bool interimContinue = true;
  ServiceSettings service;
  FrontSettings front;
};

// The fixed text ends with "Fault modes:", and the loop then appends each name from AllFaultNames
// on the same line, each preceded by one space.
void PrintHelp() {
  std::cout <<
      "usage: kelvo-simulator [options]\n"
      "  --port N                   service port on 127.0.0.1 (0, the default: any free port)\n"
      "  --control-port N           control port, plain HTTP (default: any free port)\n"
      "  --https                    serve the service over TLS (default: plain HTTP)\n"
      "  --cert PEM --key PEM       certificate chain and key to serve (default: a generated one)\n"
      "  --write-cert PATH          write the generated certificate there (a CA bundle for clients)\n"
      "  --tls-min V, --tls-max V   TLS version range: 1.1, 1.2 or 1.3\n"
      "  --users FILE               technical users and taxpayers (format in README.md)\n"
      "  --schemas DIR              validate requests against DIR/api-3.0/all.xsd (API 3.0),\n"
      "                             DIR/api-2.0/all.xsd (API 2.0) and DIR/api-1.0/all.xsd or\n"
      "                             DIR/api-1.1/all.xsd by requestVersion (API 1.x)\n"
      "  --fault MODE               start in this fault mode (see below)\n"
      "  --delay-ms N               wait N ms before every service answer\n"
      "  --done-after-queries N     status queries answered RECEIVED before the outcome (default 1)\n"
      "  --done-after-ms N          instead: the outcome is ready N ms after the submission\n"
      "  --token-validity-seconds N exchange token lifetime (default 300)\n"
      "  --huge-body-bytes N        announced size of the huge-body modes (default 314572800)\n"
      "  --no-interim-continue      never answer Expect: 100-continue with an interim 100 Continue\n"
      "  --verbose                  one line per service request on standard error\n"
      "On start it prints one line: LISTENING <service URL> CONTROL <control URL>\n"
      "Fault modes:";
  for (const auto name : AllFaultNames()) std::cout << ' ' << name;
  std::cout << '\n';
}

// The whole argument must be a non-negative long. "12" gives 12. "12ms" fails because not all
// characters were used, "-1" fails because it is negative, and "" fails because stol throws. Every
// failure becomes one runtime_error naming the option.
long Number(const std::string& option, const std::string& text) {
  try {
    std::size_t used = 0;
    const long value = std::stol(text, &used);
    if (used == text.size() && value >= 0) return value;
  } catch (const std::exception&) {
  }
  throw std::runtime_error(option + " expects a non-negative number, not \"" + text + "\"");
}

// Arguments are read left to right, so a later option overrides an earlier one: --https followed
// by --http leaves plain HTTP. --help prints and exits with status 0 at once, while an unknown
// option or a missing value throws.
Options ParseOptions(int argc, char** argv) {
  Options options;
  std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    // Takes the next argument as this option's value by advancing i, so the loop's own ++i then
    // steps past it. At the end of the list it throws instead.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw std::runtime_error(option + " needs a value");
      return args[++i];
    };
    if (option == "--help" || option == "-h") {
      PrintHelp();
      std::exit(0);
    } else if (option == "--port") {
      options.port = static_cast<int>(Number(option, value()));
    } else if (option == "--control-port") {
      options.controlPort = static_cast<int>(Number(option, value()));
    } else if (option == "--https") {
      options.https = true;
    } else if (option == "--http") {
      options.https = false;
    } else if (option == "--cert") {
      options.tls.certificate = value();
    } else if (option == "--key") {
      options.tls.key = value();
    } else if (option == "--write-cert") {
      options.tls.writeCertificate = value();
    } else if (option == "--tls-min") {
      options.tls.minVersion = value();
    } else if (option == "--tls-max") {
      options.tls.maxVersion = value();
    } else if (option == "--users") {
      options.users = value();
    } else if (option == "--schemas") {
      options.schemas = value();
    } else if (option == "--fault") {
      const std::string& name = value();
      // ParseFault gives no value for an unknown name, and that case is turned into an error that
      // points at --help.
      const auto fault = ParseFault(name);
      if (!fault) throw std::runtime_error("unknown fault mode \"" + name + "\" (see --help)");
      options.fault = *fault;
    } else if (option == "--delay-ms") {
      options.delayMs = Number(option, value());
    } else if (option == "--done-after-queries") {
      options.service.doneAfterQueries = static_cast<int>(Number(option, value()));
    } else if (option == "--done-after-ms") {
      options.service.doneAfterMs = Number(option, value());
    } else if (option == "--token-validity-seconds") {
      options.service.tokenValiditySeconds = Number(option, value());
    } else if (option == "--huge-body-bytes") {
      options.front.hugeBodyBytes = static_cast<std::uint64_t>(Number(option, value()));
    } else if (option == "--no-interim-continue") {
      options.interimContinue = false;
    } else if (option == "--verbose") {
      options.front.verbose = true;
    } else {
      throw std::runtime_error("unknown option \"" + option + "\" (see --help)");
    }
  }
  return options;
}

// Parses the options, blocks the stop signals, loads users and optional schemas, wires the
// generations behind one front and starts both listeners. It then prints the ready line and sleeps
// in sigwait until a stop signal arrives. Exceptions from any step propagate to main.
int Run(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);

  // Every thread started from here on inherits the blocked signals; the main
  // thread alone receives them, with sigwait, and shuts everything down.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) std::signal(signal, SIG_DFL);  // an inherited "ignore" would swallow them
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // With SIGPIPE ignored, writing to a peer that has closed its socket returns an error instead of
  // terminating the process.
  std::signal(SIGPIPE, SIG_IGN);

  // Initialises libxml2 once on the main thread, before any schema is loaded or any listener
  // thread parses a request.
  xmlInitParser();
  // Without --users an empty, default-constructed directory is used.
  Directory directory = options.users ? Directory::Load(*options.users) : Directory();
  SchemaSets schemas;
  LegacyService::Schemas legacySchemas;
  // Each SchemaSet constructor throws when its file fails to load, which ends start-up through
  // main with status 2.
  if (options.schemas) {
    // One schema set per dialect in kDialects, read from DIR/<schemaFolder>/all.xsd and keyed by
    // the dialect pointer.
    for (const Dialect* dialect : kDialects) {
      schemas[dialect] = std::make_shared<const SchemaSet>(*options.schemas / dialect->schemaFolder / "all.xsd");
    }
    legacySchemas.version10 = std::make_shared<const SchemaSet>(*options.schemas / "api-1.0" / "all.xsd");
    legacySchemas.version11 = std::make_shared<const SchemaSet>(*options.schemas / "api-1.1" / "all.xsd");
  }
  std::unique_ptr<TlsContext> tls;
  // A TLS context is built only for --https; otherwise the service listener gets a null TLS
  // setting.
  if (options.https) tls = std::make_unique<TlsContext>(options.tls);

  FaultControl faults;
  faults.Set(options.fault);
  faults.delayMs = options.delayMs;
  // The same record is handed to Service, LegacyService, ServiceFront and Control, so all of them
  // work on one shared record.
  ServiceRecord record;
  // The generations, each at its own path prefix; the first also answers
  // paths that none serves. API 3.0 and API 2.0 share one service state.
  Service service(directory, std::move(schemas), options.service, record);
  DialectGeneration api3(service, kApi3);
  DialectGeneration api2(service, kApi2);
  LegacyService legacyService(directory, legacySchemas, options.service, record);
  ServiceFront front({&api3, &api2, &legacyService}, faults, record, options.front);

  HttpServer::Settings serviceSettings;
  serviceSettings.port = options.port;
  serviceSettings.tls = tls ? tls->Get() : nullptr;
  serviceSettings.interimContinue = options.interimContinue;
  // The handler holds front by reference. This is sound because front is declared earlier and so
  // outlives the listener, which is stopped before Run returns.
  HttpServer serviceListener(serviceSettings, [&front](const HttpRequest& request) { return front.Handle(request); });

  // Control's shutdown callback sends SIGTERM to this process, so the sigwait below wakes exactly
  // as it would for a signal from outside.
  const pid_t self = getpid();
  Control control(record, faults, serviceListener, [self] { kill(self, SIGTERM); });
  HttpServer::Settings controlSettings;
  controlSettings.port = options.controlPort;
  HttpServer controlListener(controlSettings, [&control](const HttpRequest& request) { return control.Handle(request); });

  // Port() is read only after both listeners have started, so the ready line reports the ports
  // actually in use even when 0 was requested.
  serviceListener.Start();
  controlListener.Start();
  std::printf("LISTENING %s://127.0.0.1:%d CONTROL http://127.0.0.1:%d\n", options.https ? "https" : "http",
              serviceListener.Port(), controlListener.Port());
  // Flushing makes the ready line visible at once to a parent reading through a pipe, where stdout
  // would otherwise stay fully buffered.
  std::fflush(stdout);

  int received = 0;
  // Blocks until SIGTERM, SIGINT or SIGHUP is pending. Which of the three arrived is not used.
  sigwait(&stopSignals, &received);
  serviceListener.Stop();
  controlListener.Stop();
  return 0;
}

}  // namespace

// Any std::exception thrown while parsing options or starting up is printed with the program name
// as a prefix, and the exit status is 2.
int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& failure) {
    std::cerr << "kelvo-simulator: " << failure.what() << '\n';
    return 2;
  }
}
