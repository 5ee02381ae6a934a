#pragma once
// The tool's own results on standard output, apart from the library's echo.
// The library echoes log entries (signature bases among them) to the
// process's standard output when the configuration says showInConsole; a
// script reading the tool's results must not get them mixed in.
namespace kelvo::cli {

// From here on std::cout writes to the original standard output, and what
// the library writes there goes to standard error when echo is true, or
// nowhere otherwise. Call once, before the library is used.
void KeepLibraryEchoOffResults(bool echo);

}  // namespace kelvo::cli
