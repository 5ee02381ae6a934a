// A C++ COM client of the three communicator classes, run under wine against
// the local service simulator: early-bound calls through the dual
// interfaces, late-bound calls through IDispatch::Invoke, and the failures a
// COM host sees. Prints one line per check; the exit status is the number of
// failed checks.
//
// Arguments: login password taxNumber signKey exchangeKey hostFolder
// offlineFolder emptyFolder. hostFolder's configuration names the simulator;
// offlineFolder's a service address where nothing listens; emptyFolder has
// no configuration file.
#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "KelvoCommunicationTypes.h"

namespace {

// Counts failed checks; wmain returns it as the exit status.
int failures = 0;

void Check(bool condition, const std::string& what) {
  std::printf("%s: %s\n", condition ? "ok" : "FAILED", what.c_str());
  if (!condition) ++failures;
}

// Converts to UTF-8 in two passes: the first returns the size including the terminator (length
// -1), and the string gets one byte less. The second pass writes the terminator into the string's
// own trailing slot.
std::string Narrow(const wchar_t* text) {
  if (text == nullptr) return "(null)";
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), size, nullptr, nullptr);
  return narrow;
}

std::string Hex(HRESULT code) {
  char text[16];
  // "0x", eight hex digits and the terminator need 11 of the 16 bytes.
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
  return text;
}

// A BSTR owned here.
class Text {
 public:
  Text() = default;
  // Text allocates its own BSTR copy and frees it in its destructor. Copying is deleted so no BSTR
  // is freed twice.
  explicit Text(const wchar_t* value) : value_(SysAllocString(value)) {}
  explicit Text(const std::wstring& value) : value_(SysAllocStringLen(value.data(), UINT(value.size()))) {}
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  ~Text() { SysFreeString(value_); }
  BSTR get() const { return value_; }
  // Frees any earlier value before handing out the slot. This lets one Text receive several out
  // parameters in turn, as refused does, without leaking.
  BSTR* out() {
    SysFreeString(value_);
    value_ = nullptr;
    return &value_;
  }
  std::wstring str() const { return value_ ? std::wstring(value_, SysStringLen(value_)) : L""; }
  bool null() const { return value_ == nullptr; }

 private:
  BSTR value_ = nullptr;
};

// The text of the first element of that local name, whatever its prefix.
std::wstring ElementText(const std::wstring& xml, const std::wstring& name) {
  // A match counts only when preceded by '<' or by a prefix's ':'. This skips closing tags
  // ("</name>") and longer names ending in the same text. Example: in
  // "<a:funcCode>OK</a:funcCode>" the first match follows ':' and gives "OK".
  for (std::size_t at = xml.find(name + L">"); at != std::wstring::npos; at = xml.find(name + L">", at + 1)) {
    if (at == 0 || (xml[at - 1] != L'<' && xml[at - 1] != L':')) continue;
    const std::size_t start = at + name.size() + 1;
    return xml.substr(start, xml.find(L'<', start) - start);
  }
  return L"";
}

// The description of the calling thread's IErrorInfo, taken.
std::string ErrorDescription() {
  IErrorInfo* info = nullptr;
  // GetErrorInfo hands over the thread's error object and clears it, so a second call for the same
  // error finds nothing.
  if (GetErrorInfo(0, &info) != S_OK || info == nullptr) return "(no IErrorInfo)";
  Text description;
  info->GetDescription(description.out());
  info->Release();
  return Narrow(description.get());
}

SAFEARRAY* BstrArray(const std::vector<std::wstring>& items) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, ULONG(items.size()));
  for (LONG i = 0; i < LONG(items.size()); ++i) {
    BSTR item = SysAllocString(items[std::size_t(i)].c_str());
    // SafeArrayPutElement stores its own copy of the BSTR, so the local one is freed straight
    // away.
    SafeArrayPutElement(array, &i, item);
    SysFreeString(item);
  }
  return array;
}

// An array of VARIANTs as VBScript's Array() makes it.
VARIANT VariantArray(const std::vector<VARIANT>& items) {
  VARIANT value;
  VariantInit(&value);
  V_VT(&value) = VT_ARRAY | VT_VARIANT;
  V_ARRAY(&value) = SafeArrayCreateVector(VT_VARIANT, 0, ULONG(items.size()));
  // Each element is put in as a copy. The items vector stays the caller's.
  for (LONG i = 0; i < LONG(items.size()); ++i) SafeArrayPutElement(V_ARRAY(&value), &i, const_cast<VARIANT*>(&items[std::size_t(i)]));
  return value;
}

VARIANT String(const std::wstring& text) {
  VARIANT value;
  VariantInit(&value);
  V_VT(&value) = VT_BSTR;
  V_BSTR(&value) = SysAllocStringLen(text.data(), UINT(text.size()));
  return value;
}

VARIANT Integer(LONG number) {
  VARIANT value;
  VariantInit(&value);
  V_VT(&value) = VT_I4;
  V_I4(&value) = number;
  return value;
}

struct Credentials {
  std::wstring login, password, taxNumber, signKey, exchangeKey;
};

// Calls a member by name through IDispatch with the arguments in their
// declared order; clears them afterwards.
struct DispatchCall {
  // status stays E_FAIL only if nothing was called. argError starts at -1 so a position is only
  // reported when Invoke sets one.
  HRESULT status = E_FAIL;
  VARIANT result{};
  EXCEPINFO exception{};
  UINT argError = UINT(-1);
  std::string description;
};

DispatchCall Invoke(IDispatch* object, const wchar_t* member, std::vector<VARIANT> arguments,
                    const std::vector<DISPID>& named = {}) {
  DispatchCall call;
  VariantInit(&call.result);
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR name = const_cast<LPOLESTR>(member);
  call.status = object->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(call.status)) return call;
  // IDispatch::Invoke expects arguments last-first in rgvarg, so the declared order is reversed.
  std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
  // DISPPARAMS points into reversed and named, which must outlive the Invoke call below.
  DISPPARAMS params{reversed.data(), const_cast<DISPID*>(named.data()), UINT(reversed.size()), UINT(named.size())};
  call.status = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params,
                               &call.result, &call.exception, &call.argError);
  // On DISP_E_EXCEPTION the description comes from EXCEPINFO. Otherwise it comes from the thread's
  // IErrorInfo, if any.
  call.description = call.status == DISP_E_EXCEPTION ? Narrow(call.exception.bstrDescription) : ErrorDescription();
  // Clears the originals. reversed holds shallow copies, so each BSTR is freed once. The result
  // VARIANT is left for the caller to clear.
  for (VARIANT& argument : arguments) VariantClear(&argument);
  return call;
}

const wchar_t kDocument[] =
    L"<InvoiceData xmlns=\"http://schemas.nav.gov.hu/OSA/3.0/data\"><invoiceNumber>CPP-\u0151-0001</invoiceNumber>"
    L"</InvoiceData>";

void EarlyBound(IV3Communicator* communicator, const Credentials& user) {
  Text token;
  // The temporary Text arguments live until the end of the full expression, so their BSTRs stay
  // valid for the call.
  HRESULT status = communicator->TokenExchangeOperation(Text(L"CPP-T1").get(), Text(user.login).get(),
                                                        Text(user.password).get(), Text(user.taxNumber).get(),
                                                        Text(user.signKey).get(), Text(user.exchangeKey).get(),
                                                        nullptr, token.out());
  const std::wstring exchangeToken = ElementText(token.str(), L"decodedExchangeToken");
  Check(status == S_OK && !exchangeToken.empty(), "early-bound token exchange gives the decrypted token");

  SAFEARRAY* operations = BstrArray({L"CREATE"});
  // documents is reused by the next two calls and destroyed only after the last of them.
  SAFEARRAY* documents = BstrArray({kDocument});
  Text submission;
  status = communicator->ManageInvoiceOperation(
      Text(L"CPP-M1").get(), Text(user.login).get(), Text(user.password).get(), Text(user.taxNumber).get(),
      Text(user.signKey).get(), Text(L"").get(), Text(exchangeToken).get(), operations, documents, nullptr,
      submission.out());
  Check(status == S_OK && ElementText(submission.str(), L"funcCode") == L"OK",
        "early-bound submission with SAFEARRAY(BSTR) lists is answered OK");
  SafeArrayDestroy(operations);

  SAFEARRAY* wrongOperations = BstrArray({L"create"});
  Text refused;
  // The lowercase operation must fail before sending: E_INVALIDARG, no result, and an IErrorInfo
  // naming the bad text.
  status = communicator->ManageInvoiceOperation(
      Text(L"CPP-M2").get(), Text(user.login).get(), Text(user.password).get(), Text(user.taxNumber).get(),
      Text(user.signKey).get(), nullptr, Text(exchangeToken).get(), wrongOperations, documents, nullptr,
      refused.out());
  const std::string why = ErrorDescription();
  Check(status == E_INVALIDARG && refused.null() && why.find("create") != std::string::npos,
        "an operation text naming no member fails with E_INVALIDARG and IErrorInfo: " + Hex(status) + " " + why);
  SafeArrayDestroy(wrongOperations);

  // Two dimensions of one element each, starting at 0. Only one-dimensional arrays count as lists.
  SAFEARRAYBOUND bounds[2] = {{1, 0}, {1, 0}};
  SAFEARRAY* square = SafeArrayCreate(VT_BSTR, 2, bounds);
  // Credentials are null here. The check expects the type mismatch on the array, whatever the
  // other arguments are.
  status = communicator->ManageInvoiceOperation(Text(L"CPP-M3").get(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                                nullptr, square, documents, nullptr, refused.out());
  Check(status == DISP_E_TYPEMISMATCH, "a list of two dimensions is a type mismatch: " + Hex(status) + " " +
                                           ErrorDescription());
  SafeArrayDestroy(square);
  SafeArrayDestroy(documents);

  Text digest;
  // A null BSTR is the empty text, so the digest must start with the empty text's digest prefix.
  status = communicator->GenerateSHA512Hash(nullptr, digest.out());
  Check(status == S_OK && digest.str().substr(0, 8) == L"CF83E135",
        "a null BSTR is a missing text, digested as the empty text");
}

void LateBound(IDispatch* communicator, const Credentials& user) {
  // The member name is given in lower case, and GetIDsOfNames must still find it.
  DispatchCall digest = Invoke(communicator, L"generatesha3_512hash", {String(L"abc")});
  Check(digest.status == S_OK && V_VT(&digest.result) == VT_BSTR &&
            Narrow(V_BSTR(&digest.result)).substr(0, 16) == "B751850B1A57168A",
        "GenerateSHA3_512Hash by name, in any letter case");
  VariantClear(&digest.result);

  DispatchCall token = Invoke(communicator, L"TokenExchangeOperation",
                              {String(L"CPP-T2"), String(user.login), String(user.password), String(user.taxNumber),
                               String(user.signKey), String(user.exchangeKey), VARIANT{}});
  const std::wstring exchangeToken =
      V_VT(&token.result) == VT_BSTR ? ElementText(V_BSTR(&token.result), L"decodedExchangeToken") : L"";
  Check(token.status == S_OK && !exchangeToken.empty(), "late-bound token exchange, softwareId Empty");
  VariantClear(&token.result);

  // Both arrays are taken by value into Invoke, which clears them after the call.
  auto submission = [&](VARIANT operations, VARIANT documents) {
    return Invoke(communicator, L"ManageInvoiceOperation",
                  {String(L"CPP-M4"), String(user.login), String(user.password), String(user.taxNumber),
                   String(user.signKey), String(L""), String(exchangeToken), operations, documents, VARIANT{}});
  };
  DispatchCall accepted = submission(VariantArray({String(L"CREATE")}), VariantArray({String(kDocument)}));
  Check(accepted.status == S_OK && V_VT(&accepted.result) == VT_BSTR &&
            ElementText(V_BSTR(&accepted.result), L"funcCode") == L"OK",
        "late-bound submission with arrays of VARIANT strings is answered OK");
  VariantClear(&accepted.result);

  DispatchCall number = submission(VariantArray({Integer(0)}), VariantArray({String(kDocument)}));
  // argError counts in reversed order. Operations is declared position 7 of 10, so its reversed
  // index is 10 - 1 - 7 = 2.
  Check(number.status == DISP_E_TYPEMISMATCH && number.argError == 2,
        "a list holding a number is a type mismatch at its position: " + Hex(number.status) + " " + number.description);

  DispatchCall scalar = submission(String(L"CREATE"), VariantArray({String(kDocument)}));
  Check(scalar.status == DISP_E_TYPEMISMATCH, "a list that is no array is a type mismatch: " + scalar.description);

  DispatchCall refused = submission(VariantArray({String(L"create")}), VariantArray({String(kDocument)}));
  // Errors found before sending come back as DISP_E_EXCEPTION, with the real code in scode and the
  // description from EXCEPINFO.
  Check(refused.status == DISP_E_EXCEPTION && refused.exception.scode == E_INVALIDARG &&
            refused.description.find("create") != std::string::npos,
        "an error before sending is DISP_E_EXCEPTION with its description: " + refused.description);

  DispatchCall count = Invoke(communicator, L"GenerateSHA512Hash", {String(L"a"), String(L"b")});
  // The description must mention the expected count of 1.
  Check(count.status == DISP_E_BADPARAMCOUNT && count.description.find("1") != std::string::npos,
        "a wrong number of arguments is DISP_E_BADPARAMCOUNT: " + count.description);

  VARIANT object;
  VariantInit(&object);
  V_VT(&object) = VT_DISPATCH;
  V_DISPATCH(&object) = communicator;
  // The extra reference is for the argument VARIANT, which Invoke releases through VariantClear.
  communicator->AddRef();
  DispatchCall wrongType = Invoke(communicator, L"GenerateSHA512Hash", {object});
  // With a single argument, its reversed index is 0.
  Check(wrongType.status == DISP_E_TYPEMISMATCH && wrongType.argError == 0, "an object for a text is a type mismatch");

  DispatchCall named = Invoke(communicator, L"GenerateSHA512Hash", {String(L"a")}, {1});
  Check(named.status == DISP_E_NONAMEDARGS, "named arguments are refused: " + Hex(named.status));

  VARIANT omitted;
  VariantInit(&omitted);
  V_VT(&omitted) = VT_ERROR;
  // VT_ERROR holding DISP_E_PARAMNOTFOUND is the COM convention for an omitted optional argument.
  // Here the argument is required.
  V_ERROR(&omitted) = DISP_E_PARAMNOTFOUND;
  DispatchCall missing = Invoke(communicator, L"GenerateSHA512Hash", {omitted});
  Check(missing.status == DISP_E_PARAMNOTOPTIONAL, "an omitted argument is refused: " + Hex(missing.status));

  VARIANT when;
  VariantInit(&when);
  V_VT(&when) = VT_DATE;
  // Fields in order: year, month, day of week, day, hour, minute, second, milliseconds. That is
  // 2020-07-01 10:20:30, the same moment as the text form below.
  SYSTEMTIME july{2020, 7, 3, 1, 10, 20, 30, 0};
  SystemTimeToVariantTime(&july, &V_DATE(&when));
  DispatchCall signature = Invoke(communicator, L"GenerateRequestSignature",
                                  {String(L"CPP-SIG"), String(L"2020-07-01T10:20:30Z"), String(L"key")});
  DispatchCall signatureOfDate =
      Invoke(communicator, L"GenerateRequestSignature", {String(L"CPP-SIG"), when, String(L"key")});
  // Both calls must succeed, but only the text call's result is checked for 128 characters.
  Check(signature.status == S_OK && signatureOfDate.status == S_OK && V_VT(&signature.result) == VT_BSTR &&
            SysStringLen(V_BSTR(&signature.result)) == 128,
        "GenerateRequestSignature takes a date-time text or a date");
  VariantClear(&signature.result);
  VariantClear(&signatureOfDate.result);
}

void Concurrent(IV3Communicator* communicator) {
  std::vector<std::thread> threads;
  std::vector<int> right(4, 0);
  for (std::size_t t = 0; t < right.size(); ++t) {
    // t is captured by value and each thread increments only its own slot of right, so no two
    // threads write the same element.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        Text digest;
        if (communicator->GenerateSHA3_512Hash(Text(L"abc").get(), digest.out()) == S_OK &&
            digest.str().substr(0, 8) == L"B751850B") {
          ++right[t];
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Every thread must have got all 50 digests right.
  Check(right == std::vector<int>(4, 50), "one object serves four threads at once");
}

template <class Interface>
HRESULT Create(const CLSID& classId, Interface** object) {
  // CLSCTX_INPROC_SERVER loads the component's DLL into this process.
  return CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, __uuidof(Interface),
                          reinterpret_cast<void**>(object));
}

void OtherClasses(const Credentials& user) {
  IV2Communicator* v2 = nullptr;
  Check(Create(__uuidof(V2Communicator), &v2) == S_OK, "Communication.v2.Communicator is created");
  if (v2 != nullptr) {
    // Called through IDispatch with nine arguments. The check expects DISP_E_BADPARAMCOUNT because
    // the method takes ten.
    DispatchCall nine = Invoke(v2, L"QueryTaxpayerOperation",
                               {String(L"a"), String(L"b"), String(L"c"), String(L"d"), String(L"e"), String(L"f"),
                                String(L"g"), String(L"h"), String(L"i")});
    Check(nine.status == DISP_E_BADPARAMCOUNT, "the API 2.0 taxpayer query takes ten arguments");
    v2->Release();
  }
  ILegacyCommunicator* legacy = nullptr;
  Check(Create(__uuidof(LegacyCommunicator), &legacy) == S_OK, "Communication.Communicator is created");
  if (legacy != nullptr) {
    DISPID id = 0;
    LPOLESTR name = const_cast<LPOLESTR>(L"ManageAnnulmentOperation");
    // An unknown name gives DISP_E_UNKNOWNNAME, which shows the member does not exist.
    Check(legacy->GetIDsOfNames(IID_NULL, &name, 1, 0, &id) == DISP_E_UNKNOWNNAME,
          "the legacy class has no annulment operation");
    legacy->Release();
  }
  CLSID byProgId{};
  Check(CLSIDFromProgID(L"Communication.v3.Communicator", &byProgId) == S_OK &&
            byProgId == __uuidof(V3Communicator),
        "the ProgID names the API 3.0 class");
  (void)user;
}

void Offline(const Credentials& user, const std::wstring& folder) {
  // The communicator is created only after the directory change, so this folder's configuration is
  // the one it reads. It names an address where nothing listens.
  SetCurrentDirectoryW(folder.c_str());
  IV3Communicator* communicator = nullptr;
  if (Create(__uuidof(V3Communicator), &communicator) != S_OK) {
    Check(false, "a communicator is created in the offline folder");
    return;
  }
  Text result;
  const HRESULT status = communicator->TokenExchangeOperation(
      Text(L"CPP-OFF").get(), Text(user.login).get(), Text(user.password).get(), Text(user.taxNumber).get(),
      Text(user.signKey).get(), Text(user.exchangeKey).get(), nullptr, result.out());
  // A transport failure does not surface as an HRESULT. The call returns S_OK and leaves the
  // result BSTR null.
  Check(status == S_OK && result.null(), "a failure inside the pipeline is S_OK with a null result");
  communicator->Release();
}

void NoConfiguration(const std::wstring& folder) {
  SetCurrentDirectoryW(folder.c_str());
  IV3Communicator* communicator = nullptr;
  const HRESULT status = Create(__uuidof(V3Communicator), &communicator);
  // Read right after the failed creation, before any other call can replace the thread's error
  // object.
  const std::string why = ErrorDescription();
  Check(FAILED(status) && communicator == nullptr && why.find("Kelvo.Communication.dll.config") != std::string::npos,
        "without a configuration file creation fails and says why: " + Hex(status) + " " + why);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Program name plus eight arguments. Exit code 100 tells a usage error apart from a count of
  // failed checks.
  if (argc != 9) {
    std::printf("usage: com-host login password taxNumber signKey exchangeKey hostFolder offlineFolder emptyFolder\n");
    return 100;
  }
  const Credentials user{argv[1], argv[2], argv[3], argv[4], argv[5]};
  // The multithreaded apartment lets Concurrent's threads share one interface pointer without
  // marshalling.
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  // The host folder becomes the current directory before the first creation, so the simulator's
  // configuration is the one read.
  SetCurrentDirectoryW(argv[6]);
  IV3Communicator* communicator = nullptr;
  const HRESULT created = Create(__uuidof(V3Communicator), &communicator);
  Check(created == S_OK, "Communication.v3.Communicator is created: " + Hex(created) + " " + ErrorDescription());
  if (communicator != nullptr) {
    EarlyBound(communicator, user);
    LateBound(communicator, user);
    Concurrent(communicator);
    communicator->Release();
  }
  OtherClasses(user);
  // Offline and NoConfiguration each change the current directory. They run last so the other
  // checks use the host folder.
  Offline(user, argv[7]);
  NoConfiguration(argv[8]);
  CoUninitialize();
  return failures;
}
