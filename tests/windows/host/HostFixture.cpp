/*
 * This fixture gives each test suite one working folder in the temp directory, named after the
 * process id. The folder holds a generated configuration file that points at the simulator, and it
 * becomes the current directory; the suite's single HostLibrary stays loaded the whole time. Tests
 * call exports through CallBalanced and pass each returned string to TakeOver, which copies it,
 * asks the COM task allocator whether it made the block, and frees it. Control reaches the
 * simulator's control port over plain WinHTTP. SetUp skips every test when KELVO_SIMULATOR_URL is
 * unset, and TearDownTestSuite undoes the suite setup.
 */
#include "windows/host/HostFixture.h"

#include <objbase.h>
#include <winhttp.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kelvo::test::windows {
namespace {

// An unset variable becomes an empty string, which SetUp and the transport tests take to mean that
// no simulator is available.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

void WriteConfiguration(const std::filesystem::path& folder, const std::string& url, const std::string& ca) {
  // The default open mode truncates, so each call replaces the whole file.
  std::ofstream file(folder / "Kelvo.Communication.dll.config", std::ios::binary);
  // xmlPath gets a trailing backslash after the folder name. osaUri is url + "/invoiceService/v3",
  // so url is expected without a trailing slash.
  file << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<configuration><appSettings>\n"
       << "<add key=\"loggerPath\" value=\"" << (folder / "kelvo.log").string() << "\" />\n"
       << "<add key=\"xmlPath\" value=\"" << (folder / "responses").string() << "\\\" />\n"
       << "<add key=\"cipherMode\" value=\"ECB\" />\n<add key=\"showInConsole\" value=\"false\" />\n"
       << "<add key=\"softwareId\" value=\"HU12345678-ABCDEF1\" />\n"
       << "<add key=\"softwareName\" value=\"Windows host test\" />\n"
       << "<add key=\"softwareOperation\" value=\"LOCAL_SOFTWARE\" />\n"
       << "<add key=\"softwareMainVersion\" value=\"1.0\" />\n"
       << "<add key=\"softwareDevName\" value=\"Kelvo\" />\n"
       << "<add key=\"softwareDevContact\" value=\"dev@kelvo.example\" />\n"
       << "<add key=\"softwareDevCountryCode\" value=\"HU\" />\n"
       << "<add key=\"softwareDevTaxNumber\" value=\"12345678\" />\n"
       << "<add key=\"osaUri\" value=\"" << url << "/invoiceService/v3\" />\n"
       << "<add key=\"operationTokenExchange\" value=\"/tokenExchange\" />\n"
       << "<add key=\"operationManageInvoice\" value=\"/manageInvoice\" />\n"
       << "<add key=\"operationManageAnnulment\" value=\"/manageAnnulment\" />\n"
       << "<add key=\"operationQueryTransactionStatus\" value=\"/queryTransactionStatus\" />\n"
       << "<add key=\"operationQueryTaxpayer\" value=\"/queryTaxpayer\" />\n"
       << "<add key=\"operationQueryInvoiceData\" value=\"/queryInvoiceData\" />\n"
       << "<add key=\"operationQueryInvoiceDigest\" value=\"/queryInvoiceDigest\" />\n"
       << "<add key=\"caBundlePath\" value=\"" << ca << "\" />\n"
       << "<add key=\"connectTimeoutSeconds\" value=\"10\" />\n"
       << "<add key=\"requestTimeoutSeconds\" value=\"30\" />\n"
       << "</appSettings></configuration>\n";
}

}  // namespace

void HostTest::SetUpTestSuite() {
  // The library is loaded before anything else, so a DLL that fails to load throws before any
  // folder is created.
  library_ = new HostLibrary();
  url_ = Environment("KELVO_SIMULATOR_URL");
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // The process id in the name keeps concurrent test processes out of each other's folders: pid
  // 4242 gives the folder kelvo-host-4242 under the temp path.
  folder_ = std::filesystem::path(temp) / ("kelvo-host-" + std::to_string(GetCurrentProcessId()));
  // Creates the working folder and its responses subfolder together; the configuration's xmlPath
  // points at that subfolder.
  std::filesystem::create_directories(folder_ / "responses");
  WriteConfiguration(folder_, url_, Environment("KELVO_SIMULATOR_CA"));
  // Switches folders only after the configuration exists, so nothing runs from a folder that lacks
  // it.
  SetCurrentDirectoryW(folder_.wstring().c_str());
}

void HostTest::TearDownTestSuite() {
  delete library_;
  library_ = nullptr;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // Leaves the folder first, because Windows will not remove a directory that is some process's
  // current directory.
  SetCurrentDirectoryW(temp);
  std::error_code ignored;
  // Removal errors are ignored, so a file still in use cannot fail the teardown.
  std::filesystem::remove_all(folder_, ignored);
}

void HostTest::SetUp() {
  if (url_.empty()) GTEST_SKIP() << "no simulator: run through scripts/test-windows.sh";
}

std::string HostTest::ReadLog() {
  // Reads the log named by loggerPath; the result is empty until the DLL has written to it.
  std::ifstream file(folder_ / "kelvo.log", std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

Result HostTest::TakeOver(char* result, bool balanced) {
  Result taken;
  taken.stackBalanced = balanced;
  // A null result still records the stack check, and leaves text empty.
  if (result == nullptr) return taken;
  taken.text = std::string(result);
  IMalloc* allocator = nullptr;
  // CoGetMalloc takes 1 for the task allocator. DidAlloc returns 1 only for a block that allocator
  // owns; 0 (not its block) and -1 (cannot tell) both count as false.
  if (SUCCEEDED(CoGetMalloc(1, &allocator))) {
    taken.fromTaskAllocator = allocator->DidAlloc(result) == 1;
    allocator->Release();
  }
  // Frees the block in all cases, even when DidAlloc did not confirm it, once the text has been
  // copied out.
  CoTaskMemFree(result);
  return taken;
}

std::string HostTest::NewRequestId() {
  // The atomic pre-increment numbers calls from 1, and the tick count keeps separate runs apart:
  // pid 4242, tick 123456 and the third call give "WINHOST4242T123456N3".
  static std::atomic<int> counter{0};
  return "WINHOST" + std::to_string(GetCurrentProcessId()) + "T" + std::to_string(GetTickCount()) + "N" +
         std::to_string(++counter);
}

Result HostTest::TokenExchange(const char* name, const char* password) {
  const auto function = Library().Get<TokenExchangeFunction>(name);
  const std::string requestId = NewRequestId();
  bool balanced = false;
  char* result = CallBalanced(balanced, function, requestId.c_str(), kLogin, password, kTaxNumber, kSignKey,
                              kExchangeKey, static_cast<const char*>(nullptr));
  return TakeOver(result, balanced);
}

Result HostTest::TaxpayerQuery(const char* name, const char* queriedTaxNumber, const char* requestId) {
  const auto function = Library().Get<TaxpayerQueryFunction>(name);
  // A caller-supplied identifier is passed through byte for byte, which lets a test send bytes the
  // code page does not define.
  const std::string id = requestId != nullptr ? std::string(requestId) : NewRequestId();
  bool balanced = false;
  char* result = CallBalanced(balanced, function, id.c_str(), kLogin, kPassword, kTaxNumber, kSignKey, kExchangeKey,
                              static_cast<const char*>(nullptr), static_cast<const char*>(nullptr), queriedTaxNumber);
  return TakeOver(result, balanced);
}

std::string HostTest::LastErrorText() {
  // The error text is also a task-allocator string, so it goes through TakeOver for the copy and
  // the free; no stack check is made here, so true is passed. A null text gives "".
  char* text = Library().Get<LastErrorTextFunction>("KelvoLastErrorText")();
  return TakeOver(text, true).text.value_or("");
}

std::string HostTest::Control(const std::wstring& method, const std::wstring& path) {
  const std::string control = Environment("KELVO_SIMULATOR_CONTROL");  // http://127.0.0.1:port
  // The port is read from after the last colon: ":8081" at the end gives 8081. The host is always
  // the loopback address.
  const int port = std::stoi(control.substr(control.rfind(':') + 1));
  // The session uses no proxy, and the request is opened without WINHTTP_FLAG_SECURE, so the
  // control channel is plain HTTP.
  HINTERNET session = WinHttpOpen(L"host-test", WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr, 0);
  HINTERNET connection = WinHttpConnect(session, L"127.0.0.1", static_cast<INTERNET_PORT>(port), 0);
  HINTERNET request = WinHttpOpenRequest(connection, method.c_str(), path.c_str(), nullptr, nullptr, nullptr, 0);
  std::string body;
  // Any failed step leaves body empty; the read loop stops on failure or when read comes back 0.
  if (WinHttpSendRequest(request, nullptr, 0, nullptr, 0, 0, 0) && WinHttpReceiveResponse(request, nullptr)) {
    char buffer[4096];
    DWORD read = 0;
    while (WinHttpReadData(request, buffer, sizeof buffer, &read) && read > 0) body.append(buffer, read);
  }
  // Closes the handles in the reverse of the order they were opened.
  WinHttpCloseHandle(request);
  WinHttpCloseHandle(connection);
  WinHttpCloseHandle(session);
  return body;
}

}  // namespace kelvo::test::windows
