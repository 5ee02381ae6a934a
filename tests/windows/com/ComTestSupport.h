#pragma once
// What the tests of the COM classes share: the registered library, a host's
// working folder configured for the local service simulator, owned BSTRs
// and VARIANTs, late-bound calls by name, and running a program (regsvr32,
// cscript) as a host's installer or script would.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "KelvoCommunicationTypes.h"

namespace kelvo::test::com {

// The simulator's user the tests sign in as.
struct User {
  std::wstring login = L"kelvotest01";
  std::wstring password = L"Kelvo-Test-Password1";
  std::wstring taxNumber = L"12345676";
  std::wstring signKey = L"ce-8f5e-215119fa7dd621DLMRHRLH2S";
  std::wstring exchangeKey = L"CE8F5E215119FA7D";
};

// A request identifier unique to this run (the service refuses one it has
// seen): name followed by a number.
std::wstring RequestId(const std::wstring& name);

// The library file under test, as a Windows path.
std::wstring LibraryPath();
// A file of the source tree (tests/windows/com/...), as a Windows path.
std::wstring SourcePath(const std::string& relative);
// The simulator's service address, or empty when none was started for the
// tests (KELVO_SIMULATOR_URL).
std::wstring SimulatorUrl();

// Runs a command line, waits for it and returns its exit status; its
// standard output and error go to *output.
DWORD RunProgram(const std::wstring& commandLine, std::string* output);

// Registers the library with regsvr32 once per process.
void RegisterLibraryOnce();

// A working folder of its own with a configuration file naming osaUri (none
// when empty), the log and archive inside, made the current folder while it
// lives.
class HostFolder {
 public:
  explicit HostFolder(const std::wstring& osaUri, bool withConfiguration = true);
  HostFolder(const HostFolder&) = delete;
  HostFolder& operator=(const HostFolder&) = delete;
  ~HostFolder();
  const std::wstring& Path() const { return path_; }
  std::string Log() const;

 private:
  std::wstring path_;
  std::wstring previous_;
};

// A BSTR owned here; null unless given.
class Text {
 public:
  Text() = default;
  explicit Text(const std::wstring& value);
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  ~Text() { SysFreeString(value_); }
  BSTR get() const { return value_; }
  BSTR* out();
  std::wstring str() const { return value_ ? std::wstring(value_, SysStringLen(value_)) : L""; }
  bool null() const { return value_ == nullptr; }

 private:
  BSTR value_ = nullptr;
};

// A one-dimensional SAFEARRAY of BSTRs, destroyed with this.
class BstrArray {
 public:
  explicit BstrArray(const std::vector<std::wstring>& items);
  BstrArray(const BstrArray&) = delete;
  BstrArray& operator=(const BstrArray&) = delete;
  ~BstrArray() { SafeArrayDestroy(array_); }
  SAFEARRAY* get() const { return array_; }

 private:
  SAFEARRAY* array_;
};

// VARIANTs as a script passes them; the caller owns them (Invoke clears).
VARIANT StringVariant(const std::wstring& text);
VARIANT IntegerVariant(LONG number);
VARIANT EmptyVariant();
// An array of VARIANTs, as VBScript's Array() makes it.
VARIANT VariantArray(const std::vector<VARIANT>& items);

// The result of a late-bound call.
struct DispatchResult {
  HRESULT status = E_FAIL;
  std::wstring text;       // the result, when it is a string
  bool nullText = false;   // the result string was a null BSTR
  SCODE scode = S_OK;      // of the EXCEPINFO, for DISP_E_EXCEPTION
  UINT argError = UINT(-1);
  std::string description;  // of the EXCEPINFO or the thread's IErrorInfo
};

// Calls member by name through IDispatch with the arguments in declared
// order, as VBScript does (DISPATCH_METHOD | DISPATCH_PROPERTYGET); clears
// the arguments.
DispatchResult Invoke(IDispatch* object, const wchar_t* member, std::vector<VARIANT> arguments,
                      std::vector<DISPID> named = {});

// The description of the calling thread's IErrorInfo, taken.
std::string ErrorDescription();

// UTF-16 as UTF-8.
std::string Narrow(const std::wstring& text);

// The text of the first element of that local name, whatever its prefix.
std::wstring ElementText(const std::wstring& xml, const std::wstring& name);

// A new object of the class, as an early-bound host makes it.
template <class Interface>
HRESULT Create(const CLSID& classId, Interface** object) {
  return CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, __uuidof(Interface),
                          reinterpret_cast<void**>(object));
}

// A small invoice document, with a letter beyond the ANSI code pages.
extern const wchar_t kInvoiceDocument[];

// A test with a Communication.v3.Communicator, bound through Interface
// (IV3Communicator early, IDispatch late), created in a host folder whose
// configuration names the simulator.
template <class Interface>
class V3CommunicatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterLibraryOnce();
    ASSERT_EQ(Create(__uuidof(V3Communicator), &communicator_), S_OK) << ErrorDescription();
  }
  void TearDown() override {
    if (communicator_ != nullptr) communicator_->Release();
  }

  HostFolder host_{SimulatorUrl()};
  User user_;
  Interface* communicator_ = nullptr;
};

}  // namespace kelvo::test::com
