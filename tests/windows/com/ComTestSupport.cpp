/*
 * Helpers shared by the COM tests. They convert text between UTF-16 and UTF-8, turn build-tree
 * paths into Windows paths, run child programs with captured output, and own the BSTRs, SAFEARRAYs
 * and VARIANTs that tests pass across the interfaces. HostFolder makes a temporary folder with a
 * generated configuration whose log and response paths point inside it, and makes it the process's
 * current directory until it is destroyed. Invoke makes late-bound calls, and ErrorDescription
 * reads and consumes the thread's IErrorInfo, so call it once after each failing call. RequestId
 * and HostFolder use process-wide counters that are incremented atomically, so threads never share
 * a name.
 */
#include "ComTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

namespace kelvo::test::com {

namespace {

std::wstring Wide(const std::string& text) {
  // The count includes the terminating null, so the string is sized one less: "ab" gives 3 and a
  // length of 2. Failure gives 0 and an empty string.
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size - 1 : 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), size);
  return wide;
}

// A path of the build or source tree (a Unix path when the tests run under
// wine) as a Windows path.
std::wstring WindowsPath(const std::string& path) {
  std::wstring wide = Wide(path);
  if (!wide.empty() && wide[0] == L'/') wide = L"Z:" + wide;
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  return wide;
}

// Builds the configuration XML: every setting is an add element, and loggerPath and xmlPath point
// into folder, so each HostFolder keeps its own log and archive.
std::string ConfigurationText(const std::wstring& folder, const std::wstring& osaUri) {
  const std::string base = Narrow(folder);
  std::ostringstream text;
  text << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<configuration>\n  <appSettings>\n";
  const std::pair<const char*, std::string> settings[] = {
      {"loggerPath", base + "\\communication.log"},
      {"xmlPath", base + "\\responses\\"},
      {"cipherMode", "ECB"},
      {"showInConsole", "false"},
      {"requestVersion", "1.1"},
      {"softwareId", "HU12345676-KELVO01"},
      {"softwareName", "Kelvo COM test host"},
      {"softwareOperation", "LOCAL_SOFTWARE"},
      {"softwareMainVersion", "1.0"},
      {"softwareDevName", "Kelvo"},
      {"softwareDevContact", "dev@kelvo.example"},
      {"softwareDevCountryCode", "HU"},
      {"softwareDevTaxNumber", "12345676"},
      {"osaUri", Narrow(osaUri) + "/invoiceService/v3"},
      {"operationTokenExchange", "/tokenExchange"},
      {"operationManageInvoice", "/manageInvoice"},
      {"operationManageAnnulment", "/manageAnnulment"},
      {"operationQueryTransactionStatus", "/queryTransactionStatus"},
      {"operationQueryTaxpayer", "/queryTaxpayer"},
      {"operationQueryInvoiceData", "/queryInvoiceData"},
      {"operationQueryInvoiceDigest", "/queryInvoiceDigest"},
      {"connectTimeoutSeconds", "10"},
      {"requestTimeoutSeconds", "30"},
  };
  for (const auto& [key, value] : settings) {
    text << "    <add key=\"" << key << "\" value=\"" << value << "\" />\n";
  }
  // The simulator's own certificate, when it serves HTTPS.
  if (const char* ca = std::getenv("KELVO_SIMULATOR_CA")) {
    // caBundlePath is added only when the environment variable is set; otherwise the setting is
    // left out entirely.
    text << "    <add key=\"caBundlePath\" value=\"" << Narrow(WindowsPath(ca)) << "\" />\n";
  }
  text << "  </appSettings>\n</configuration>\n";
  return text.str();
}

}  // namespace

// Same sizing as Wide: the terminator counted by the first call lands in the string's own end
// slot.
std::string Narrow(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, narrow.data(), size, nullptr, nullptr);
  return narrow;
}

// Gives name_ticks_counter, e.g. COM_T1_123456789_1. The tick value differs between runs and the
// counter within a run, and InterlockedIncrement keeps concurrent callers apart.
std::wstring RequestId(const std::wstring& name) {
  static LONG counter = 0;
  return name + L"_" + std::to_wstring(GetTickCount64() % 1000000000) + L"_" +
         std::to_wstring(InterlockedIncrement(&counter));
}

std::wstring LibraryPath() { return WindowsPath(std::string(KELVO_BINARY_DIR) + "/Kelvo.Communication.dll"); }

std::wstring SourcePath(const std::string& relative) {
  return WindowsPath(std::string(KELVO_SOURCE_DIR) + "/" + relative);
}

// An unset variable gives an empty text, which makes the simulator tests skip.
std::wstring SimulatorUrl() {
  const char* url = std::getenv("KELVO_SIMULATOR_URL");
  return url != nullptr ? Wide(url) : L"";
}

// Returns the child's exit code, or DWORD(-1) when it cannot be started, so an expected 0 then
// fails with the message in *output.
DWORD RunProgram(const std::wstring& commandLine, std::string* output) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  CreatePipe(&readEnd, &writeEnd, &inherit, 0);
  // Only the write end is inherited; the child never gets the read end.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  // The child shares this process's standard input.
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  // Copied because CreateProcessW needs a writable command-line buffer.
  std::wstring line = commandLine;
  const BOOL started =
      CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
  // The parent's copy of the write end must be closed, or ReadFile would never see the pipe end
  // and the loop would block after the child exits.
  CloseHandle(writeEnd);
  if (!started) {
    CloseHandle(readEnd);
    *output = "the program could not be started";
    return DWORD(-1);
  }
  output->clear();
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(readEnd, buffer, sizeof buffer, &read, nullptr) && read > 0) output->append(buffer, read);
  CloseHandle(readEnd);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return status;
}

// call_once runs regsvr32 at most once per process, however many tests and threads call this.
void RegisterLibraryOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::string output;
    const DWORD status = RunProgram(L"regsvr32 /s \"" + LibraryPath() + L"\"", &output);
    ASSERT_EQ(status, 0u) << output;
  });
}

HostFolder::HostFolder(const std::wstring& osaUri, bool withConfiguration) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // Process numbers come round again under wine: a name taken is not reused.
  static LONG counter = 0;
  // CreateDirectoryW fails for a name that already exists, so the counter moves on until it finds
  // a free name.
  do {
    path_ = std::wstring(temp) + L"kelvo-com-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(InterlockedIncrement(&counter));
  } while (!CreateDirectoryW(path_.c_str(), nullptr));
  // Matches the xmlPath setting, which ends in responses\.
  CreateDirectoryW((path_ + L"\\responses").c_str(), nullptr);
  if (withConfiguration) {
    // Written in binary mode, so the '\n' line ends are kept as they are. With withConfiguration
    // false the folder has no configuration file at all.
    std::ofstream(std::filesystem::path(path_ + L"\\Kelvo.Communication.dll.config"), std::ios::binary)
        << ConfigurationText(path_, osaUri.empty() ? L"http://localhost:9" : osaUri);
  }
  wchar_t current[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, current);
  previous_ = current;
  // The current directory belongs to the whole process, so every thread sees this folder until the
  // destructor restores the previous one.
  SetCurrentDirectoryW(path_.c_str());
}

HostFolder::~HostFolder() {
  // The previous folder is restored first, because Windows cannot delete a folder that is some
  // process's current directory.
  SetCurrentDirectoryW(previous_.c_str());
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::path(path_), ignored);
}

std::string HostFolder::Log() const {
  std::ifstream file(std::filesystem::path(path_ + L"\\communication.log"), std::ios::binary);
  // A missing log file gives an empty string.
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Allocated with the length, so an empty value gives a non-null, zero-length BSTR, unlike the null
// one from Text().
Text::Text(const std::wstring& value) : value_(SysAllocStringLen(value.data(), UINT(value.size()))) {}

// Frees any earlier value, so one Text can take several calls' results without leaking, and the
// callee starts from a null slot.
BSTR* Text::out() {
  SysFreeString(value_);
  value_ = nullptr;
  return &value_;
}

BstrArray::BstrArray(const std::vector<std::wstring>& items)
    : array_(SafeArrayCreateVector(VT_BSTR, 0, ULONG(items.size()))) {
  for (LONG i = 0; i < LONG(items.size()); ++i) {
    Text item(items[std::size_t(i)]);
    // SafeArrayPutElement copies the BSTR, so the temporary item can be freed at the end of each
    // pass.
    SafeArrayPutElement(array_, &i, item.get());
  }
}

VARIANT StringVariant(const std::wstring& text) {
  VARIANT value;
  VariantInit(&value);
  V_VT(&value) = VT_BSTR;
  V_BSTR(&value) = SysAllocStringLen(text.data(), UINT(text.size()));
  return value;
}

VARIANT IntegerVariant(LONG number) {
  VARIANT value;
  VariantInit(&value);
  V_VT(&value) = VT_I4;
  V_I4(&value) = number;
  return value;
}

VARIANT EmptyVariant() {
  VARIANT value;
  VariantInit(&value);
  return value;
}

// SafeArrayPutElement copies each VARIANT and the original is then cleared, so the caller's items
// are left empty and their strings are owned by the array alone.
VARIANT VariantArray(const std::vector<VARIANT>& items) {
  VARIANT value;
  VariantInit(&value);
  V_VT(&value) = VT_ARRAY | VT_VARIANT;
  V_ARRAY(&value) = SafeArrayCreateVector(VT_VARIANT, 0, ULONG(items.size()));
  for (LONG i = 0; i < LONG(items.size()); ++i) {
    SafeArrayPutElement(V_ARRAY(&value), &i, const_cast<VARIANT*>(&items[std::size_t(i)]));
    VariantClear(const_cast<VARIANT*>(&items[std::size_t(i)]));
  }
  return value;
}

std::string ErrorDescription() {
  IErrorInfo* info = nullptr;
  // GetErrorInfo hands over the thread's error object and clears it, so a second call gives "(no
  // IErrorInfo)" until a new error is set.
  if (GetErrorInfo(0, &info) != S_OK || info == nullptr) return "(no IErrorInfo)";
  Text description;
  info->GetDescription(description.out());
  info->Release();
  return Narrow(description.str());
}

DispatchResult Invoke(IDispatch* object, const wchar_t* member, std::vector<VARIANT> arguments,
                      std::vector<DISPID> named) {
  DispatchResult call;
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR name = const_cast<LPOLESTR>(member);
  call.status = object->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
  if (SUCCEEDED(call.status)) {
    // IDispatch::Invoke takes its arguments last first, so a reversed shallow copy is passed; the
    // originals are cleared afterwards, and each value is freed only once.
    std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
    DISPPARAMS params{reversed.data(), named.data(), UINT(reversed.size()), UINT(named.size())};
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO exception{};
    call.status = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                                 &params, &result, &exception, &call.argError);
    // For DISP_E_EXCEPTION the reason is in EXCEPINFO, whose strings the caller must free; for
    // other failures it is read from the thread's IErrorInfo.
    if (call.status == DISP_E_EXCEPTION) {
      call.scode = exception.scode;
      call.description = exception.bstrDescription ? Narrow(exception.bstrDescription) : "";
      SysFreeString(exception.bstrDescription);
      SysFreeString(exception.bstrSource);
      SysFreeString(exception.bstrHelpFile);
    } else if (FAILED(call.status)) {
      call.description = ErrorDescription();
    }
    // Keeps a null result BSTR apart from an empty one through nullText.
    if (V_VT(&result) == VT_BSTR) {
      call.nullText = V_BSTR(&result) == nullptr;
      if (!call.nullText) call.text.assign(V_BSTR(&result), SysStringLen(V_BSTR(&result)));
    }
    VariantClear(&result);
  }
  for (VARIANT& argument : arguments) VariantClear(&argument);
  return call;
}

const wchar_t kInvoiceDocument[] =
    L"<InvoiceData xmlns=\"http://schemas.nav.gov.hu/OSA/3.0/data\"><invoiceNumber>COM-\u0151-0001</invoiceNumber>"
    L"</InvoiceData>";

std::wstring ElementText(const std::wstring& xml, const std::wstring& name) {
  for (std::size_t at = xml.find(name + L">"); at != std::wstring::npos; at = xml.find(name + L">", at + 1)) {
    // Only a match after '<' or a prefix ':' counts. This skips closing tags ("</funcCode>") and
    // longer names that end the same way ("decodedExchangeToken" when searching for
    // "ExchangeToken").
    if (at == 0 || (xml[at - 1] != L'<' && xml[at - 1] != L':')) continue;
    const std::size_t start = at + name.size() + 1;
    // For "<ns2:funcCode>OK</ns2:funcCode>" the match is at 5, start is 5 + 8 + 1 = 14, and the
    // text up to the next '<' is "OK".
    return xml.substr(start, xml.find(L'<', start) - start);
  }
  return L"";
}

}  // namespace kelvo::test::com
