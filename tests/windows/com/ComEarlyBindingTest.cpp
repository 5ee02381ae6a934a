// A host that binds early: it calls the dual interfaces' vtables with BSTRs
// and SAFEARRAY(BSTR) lists, against the local service simulator.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "ComTestSupport.h"

namespace kelvo::test::com {
namespace {

// Fixture whose communicator_ is used through its vtable; each helper passes the simulator user's
// credentials as fresh BSTRs, and the Text temporaries stay alive until the call returns.
class EarlyBinding : public V3CommunicatorTest<IV3Communicator> {
 protected:
  // The decrypted token of a token exchange, empty when there is none.
  std::wstring ExchangeToken() {
    // Answer starts null; the call fills it through out(), and only the decodedExchangeToken
    // element is returned, so a failed call or an answer without that element gives an empty
    // token.
    Text answer;
    const HRESULT status = communicator_->TokenExchangeOperation(
        Text(RequestId(L"COM_T1")).get(), Text(user_.login).get(), Text(user_.password).get(), Text(user_.taxNumber).get(),
        Text(user_.signKey).get(), Text(user_.exchangeKey).get(), nullptr, answer.out());
    // EXPECT rather than ASSERT, because ASSERT cannot return a value here; the empty result lets
    // the caller stop with the host log instead.
    EXPECT_EQ(status, S_OK) << ErrorDescription();
    return ElementText(answer.str(), L"decodedExchangeToken");
  }

  // Sends the operation and document lists unchanged, so tests can pass null, malformed or wrongly
  // typed SAFEARRAYs; each call gets a new request id because the service refuses one it has seen.
  HRESULT Submit(const std::wstring& token, SAFEARRAY* operations, SAFEARRAY* documents, Text& answer) {
    return communicator_->ManageInvoiceOperation(
        Text(RequestId(L"COM_M1")).get(), Text(user_.login).get(), Text(user_.password).get(), Text(user_.taxNumber).get(),
        Text(user_.signKey).get(), Text(L"").get(), Text(token).get(), operations, documents, nullptr,
        answer.out());
  }
};

TEST_F(EarlyBinding, TokenExchangeThenSubmissionWithSafeArrayLists) {
  if (SimulatorUrl().empty()) GTEST_SKIP() << "no simulator was started for the tests (KELVO_SIMULATOR_URL)";
  const std::wstring token = ExchangeToken();
  // An empty token means the exchange failed; the library's log inside the host folder usually
  // says why.
  ASSERT_FALSE(token.empty()) << host_.Log();
  Text answer;
  ASSERT_EQ(Submit(token, BstrArray({L"CREATE"}).get(), BstrArray({kInvoiceDocument}).get(), answer), S_OK)
      << ErrorDescription();
  EXPECT_EQ(ElementText(answer.str(), L"funcCode"), L"OK") << Narrow(answer.str());
  EXPECT_FALSE(ElementText(answer.str(), L"transactionId").empty());
}

TEST_F(EarlyBinding, ErrorsBeforeSendingAreHresultsWithTheLibrarysMessage) {
  const BstrArray documents({kInvoiceDocument});
  Text answer;
  // Lowercase "create" is refused before anything is sent: E_INVALIDARG, the answer stays a null
  // BSTR and the description quotes the rejected value.
  EXPECT_EQ(Submit(L"token", BstrArray({L"create"}).get(), documents.get(), answer), E_INVALIDARG);
  EXPECT_TRUE(answer.null());
  EXPECT_NE(ErrorDescription().find("\"create\""), std::string::npos);

  // A null SAFEARRAY pointer counts as a missing list, not as an empty one.
  EXPECT_EQ(Submit(L"token", nullptr, documents.get(), answer), E_INVALIDARG) << "a missing list";
  EXPECT_NE(ErrorDescription().find("operation text"), std::string::npos);

  // A 1-by-1 array with two dimensions is refused as a type mismatch, even though its one element
  // is a BSTR.
  SAFEARRAYBOUND bounds[2] = {{1, 0}, {1, 0}};
  SAFEARRAY* square = SafeArrayCreate(VT_BSTR, 2, bounds);
  EXPECT_EQ(Submit(L"token", square, documents.get(), answer), DISP_E_TYPEMISMATCH);
  EXPECT_NE(ErrorDescription().find("dimensions"), std::string::npos);
  SafeArrayDestroy(square);

  // A vector of VT_I4 is refused the same way: only BSTR elements are accepted.
  SAFEARRAY* numbers = SafeArrayCreateVector(VT_I4, 0, 1);
  EXPECT_EQ(Submit(L"token", numbers, documents.get(), answer), DISP_E_TYPEMISMATCH);
  SafeArrayDestroy(numbers);

  // The rejected value "inbound" must appear in the description, so the host can see which
  // argument was wrong.
  EXPECT_EQ(communicator_->QueryInvoiceDataOperation(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                     Text(L"inbound").get(), nullptr, -1, answer.out()),
            E_INVALIDARG);
  EXPECT_NE(ErrorDescription().find("inbound"), std::string::npos);
  // A null out pointer is E_POINTER rather than E_INVALIDARG.
  EXPECT_EQ(communicator_->GenerateSHA512Hash(nullptr, nullptr), E_POINTER);
}

// A separate object is created after offline becomes current, so it runs under that folder's
// configuration (localhost port 9) and logs there, not in the fixture's host_.
TEST_F(EarlyBinding, AFailureInsideThePipelineIsSuccessWithANullResultAndTheReasonInTheLog) {
  const HostFolder offline(L"http://localhost:9");
  IV3Communicator* communicator = nullptr;
  ASSERT_EQ(Create(__uuidof(V3Communicator), &communicator), S_OK) << ErrorDescription();
  Text answer;
  // A network failure still returns S_OK; only the null answer and the request id in the log show
  // that it failed.
  EXPECT_EQ(communicator->TokenExchangeOperation(Text(RequestId(L"COM_OFF")).get(), Text(user_.login).get(),
                                                 Text(user_.password).get(), Text(user_.taxNumber).get(),
                                                 Text(user_.signKey).get(), Text(user_.exchangeKey).get(), nullptr,
                                                 answer.out()),
            S_OK);
  EXPECT_TRUE(answer.null());
  EXPECT_NE(offline.Log().find("COM_OFF"), std::string::npos) << offline.Log();
  communicator->Release();
}

// With no configuration file in the current folder, each of the three classes must fail to create,
// leave the out pointer null and name the file it looked for.
TEST_F(EarlyBinding, WithoutAConfigurationFileCreationFailsAndSaysWhy) {
  const HostFolder empty(L"", false);
  for (const CLSID& classId : {__uuidof(V3Communicator), __uuidof(V2Communicator), __uuidof(LegacyCommunicator)}) {
    IDispatch* object = nullptr;
    EXPECT_TRUE(FAILED(Create(classId, &object)));
    EXPECT_EQ(object, nullptr);
    EXPECT_NE(ErrorDescription().find("Kelvo.Communication.dll.config"), std::string::npos);
  }
}

TEST_F(EarlyBinding, TextsAreUtf16AndANullBstrIsAMissingText) {
  Text digest;
  // The BSTR is hashed as its UTF-8 encoding, so the one UTF-16 unit U+00E9 becomes two bytes.
  ASSERT_EQ(communicator_->GenerateSHA512Hash(Text(L"\u00e9").get(), digest.out()), S_OK);
  EXPECT_EQ(digest.str().substr(0, 16), L"9E2AD28633F24451") << "the digest of the UTF-8 bytes C3 A9";
  // A null BSTR is treated as an empty text, not as an error.
  ASSERT_EQ(communicator_->GenerateSHA512Hash(nullptr, digest.out()), S_OK);
  EXPECT_EQ(digest.str().substr(0, 16), L"CF83E1357EEFB8BD") << "the digest of the empty text";
  // 0xD800 is a high surrogate followed by 'b' rather than a low one, so the text cannot be
  // converted to UTF-8 and is refused.
  const wchar_t unpaired[] = {L'a', 0xD800, L'b', 0};
  EXPECT_EQ(communicator_->GenerateSHA512Hash(Text(unpaired).get(), digest.out()), E_INVALIDARG);
  EXPECT_NE(ErrorDescription().find("surrogate"), std::string::npos);
}

// Four threads share one object and each makes 25 calls; right[t] is written only by thread t, so
// the counts need no lock, and each must end at 25.
TEST_F(EarlyBinding, OneObjectServesSeveralThreadsAtOnce) {
  std::vector<int> right(4, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < right.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        Text digest;
        if (communicator_->GenerateSHA3_512Hash(Text(L"abc").get(), digest.out()) == S_OK &&
            digest.str().substr(0, 16) == L"B751850B1A57168A") {
          ++right[t];
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(right, std::vector<int>(4, 25));
}

TEST_F(EarlyBinding, TheLibraryMayUnloadOnceEveryObjectIsReleased) {
  HMODULE library = GetModuleHandleW(L"Kelvo.Communication.dll");
  ASSERT_NE(library, nullptr);
  auto canUnload = reinterpret_cast<HRESULT(WINAPI*)()>(GetProcAddress(library, "DllCanUnloadNow"));
  ASSERT_NE(canUnload, nullptr);
  // While the fixture's object is alive, the library must refuse to unload.
  EXPECT_EQ(canUnload(), S_FALSE);
  communicator_->Release();
  // Set to null so that TearDown does not release it a second time.
  communicator_ = nullptr;
  EXPECT_EQ(canUnload(), S_OK);
}

}  // namespace
}  // namespace kelvo::test::com
