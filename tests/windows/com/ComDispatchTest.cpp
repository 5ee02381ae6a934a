// A host that binds late, as scripting hosts do: members found by name,
// arguments as VARIANTs (lists as arrays of VARIANT strings), failures as
// dispatch errors with a description.
#include <gtest/gtest.h>

#include "ComTestSupport.h"

namespace kelvo::test::com {
namespace {

class LateBinding : public V3CommunicatorTest<IDispatch> {
 protected:
  // Passes the ten positional arguments of ManageInvoiceOperation in call order, with the
  // operation and document lists in the eighth and ninth places and an empty last argument.
  DispatchResult Submit(const std::wstring& token, VARIANT operations, VARIANT documents) {
    return Invoke(communicator_, L"ManageInvoiceOperation",
                  {StringVariant(RequestId(L"COM_M2")), StringVariant(user_.login), StringVariant(user_.password),
                   StringVariant(user_.taxNumber), StringVariant(user_.signKey), StringVariant(L""),
                   StringVariant(token), operations, documents, EmptyVariant()});
  }
};

TEST_F(LateBinding, TokenExchangeThenSubmissionWithArraysOfVariantStrings) {
  // This test needs a running simulator; the others below run without one.
  if (SimulatorUrl().empty()) GTEST_SKIP() << "no simulator was started for the tests (KELVO_SIMULATOR_URL)";
  const DispatchResult token = Invoke(
      communicator_, L"TokenExchangeOperation",
      {StringVariant(RequestId(L"COM_T2")), StringVariant(user_.login), StringVariant(user_.password),
       StringVariant(user_.taxNumber), StringVariant(user_.signKey), StringVariant(user_.exchangeKey), EmptyVariant()});
  ASSERT_EQ(token.status, S_OK) << token.description;
  // The decoded token is read out of the response text and fed into the submission.
  const std::wstring exchangeToken = ElementText(token.text, L"decodedExchangeToken");
  ASSERT_FALSE(exchangeToken.empty()) << host_.Log();

  // Each list is a one-dimensional array of VARIANTs holding strings, one operation paired with
  // one document.
  const DispatchResult submission = Submit(exchangeToken, VariantArray({StringVariant(L"CREATE")}),
                                           VariantArray({StringVariant(kInvoiceDocument)}));
  ASSERT_EQ(submission.status, S_OK) << submission.description;
  EXPECT_EQ(ElementText(submission.text, L"funcCode"), L"OK") << Narrow(submission.text);
}

TEST_F(LateBinding, MembersAreFoundByNameInAnyLetterCase) {
  // An all-lowercase name still resolves, since member names are matched in any letter case.
  const DispatchResult digest = Invoke(communicator_, L"generatesha3_512hash", {StringVariant(L"abc")});
  ASSERT_EQ(digest.status, S_OK) << digest.description;
  // Only the first 16 hexadecimal digits are compared.
  EXPECT_EQ(digest.text.substr(0, 16), L"B751850B1A57168A");
  // The integer 1 is converted to the text "1", so both digests must be equal.
  const DispatchResult number = Invoke(communicator_, L"GenerateSHA512Hash", {IntegerVariant(1)});
  EXPECT_EQ(number.status, S_OK) << "a number converts to its text";
  EXPECT_EQ(number.text, Invoke(communicator_, L"GenerateSHA512Hash", {StringVariant(L"1")}).text);
}

TEST_F(LateBinding, ArgumentsOfTheWrongShapeAreDispatchErrorsWithADescription) {
  VARIANT object = EmptyVariant();
  V_VT(&object) = VT_DISPATCH;
  V_DISPATCH(&object) = communicator_;
  // The VARIANT now holds its own reference to the communicator.
  communicator_->AddRef();
  VARIANT omitted = EmptyVariant();
  V_VT(&omitted) = VT_ERROR;
  // VT_ERROR carrying DISP_E_PARAMNOTFOUND is how COM passes an omitted argument.
  V_ERROR(&omitted) = DISP_E_PARAMNOTFOUND;
  VARIANT square = EmptyVariant();
  // Two dimensions, each with one element and lower bound 0.
  SAFEARRAYBOUND bounds[2] = {{1, 0}, {1, 0}};
  V_VT(&square) = VT_ARRAY | VT_VARIANT;
  V_ARRAY(&square) = SafeArrayCreate(VT_VARIANT, 2, bounds);

  const struct {
    const char* what;
    DispatchResult call;
    HRESULT status;
    // For Submit's ten arguments, index 0 is the last one, 1 is the documents and 2 is the
    // operations; with nine arguments the eighth, "first", is index 1. UINT(-1) marks errors that
    // no single argument causes.
    UINT argError;  // counted from the last argument, as rgvarg holds them
  } cases[] = {
      {"a list holding a number", Submit(L"t", VariantArray({IntegerVariant(0)}), VariantArray({StringVariant(kInvoiceDocument)})),
       DISP_E_TYPEMISMATCH, 2},
      {"a list that is no array", Submit(L"t", StringVariant(L"CREATE"), VariantArray({StringVariant(kInvoiceDocument)})),
       DISP_E_TYPEMISMATCH, 2},
      {"a list of two dimensions", Submit(L"t", square, VariantArray({StringVariant(kInvoiceDocument)})),
       DISP_E_TYPEMISMATCH, 2},
      {"an object for a text", Invoke(communicator_, L"GenerateSHA512Hash", {object}), DISP_E_TYPEMISMATCH, 0},
      {"a text for a number",
       Invoke(communicator_, L"QueryInvoiceDigestOperation",
              {EmptyVariant(), EmptyVariant(), EmptyVariant(), EmptyVariant(), EmptyVariant(), EmptyVariant(),
               StringVariant(L"OUTBOUND"), StringVariant(L"first"), EmptyVariant()}),
       DISP_E_TYPEMISMATCH, 1},
      {"an omitted argument", Invoke(communicator_, L"GenerateSHA512Hash", {omitted}), DISP_E_PARAMNOTOPTIONAL, 0},
      {"too many arguments", Invoke(communicator_, L"GenerateSHA512Hash", {StringVariant(L"a"), StringVariant(L"b")}),
       DISP_E_BADPARAMCOUNT, UINT(-1)},
      {"too few arguments", Invoke(communicator_, L"TokenExchangeOperation", {StringVariant(L"a")}),
       DISP_E_BADPARAMCOUNT, UINT(-1)},
      {"named arguments", Invoke(communicator_, L"GenerateSHA512Hash", {StringVariant(L"a")}, {1}),
       DISP_E_NONAMEDARGS, UINT(-1)},
  };
  // Every case must also carry a non-empty description.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call.status, c.status) << c.call.description;
    EXPECT_EQ(c.call.argError, c.argError);
    EXPECT_FALSE(c.call.description.empty());
  }
}

TEST_F(LateBinding, AnErrorBeforeSendingIsAnExceptionCarryingTheLibrarysMessage) {
  const DispatchResult refused =
      Submit(L"token", VariantArray({StringVariant(L"create")}), VariantArray({StringVariant(kInvoiceDocument)}));
  // Lowercase "create" passes the type checks but is refused by the library before any request is
  // sent; this shows up as DISP_E_EXCEPTION with E_INVALIDARG in scode.
  EXPECT_EQ(refused.status, DISP_E_EXCEPTION);
  EXPECT_EQ(refused.scode, E_INVALIDARG);
  EXPECT_NE(refused.description.find("\"create\""), std::string::npos) << refused.description;
  EXPECT_NE(host_.Log().find("\"create\""), std::string::npos) << "and the log tells it too";
}

TEST_F(LateBinding, TheRequestTimeIsADateOfLocalTimeOrADateTimeText) {
  VARIANT date = EmptyVariant();
  V_VT(&date) = VT_DATE;
  // Fields are year, month, day of week, day, hour, minute, second and milliseconds: 2020-07-01
  // 10:20:30.999 in local time.
  SYSTEMTIME july{2020, 7, 3, 1, 10, 20, 30, 999};
  SystemTimeToVariantTime(&july, &V_DATE(&date));
  const DispatchResult ofDate = Invoke(communicator_, L"GenerateRequestSignature",
                                       {StringVariant(L"COM_SIG"), date, StringVariant(L"key")});
  const DispatchResult ofText = Invoke(communicator_, L"GenerateRequestSignature",
                                       {StringVariant(L"COM_SIG"), StringVariant(L"2020-07-01T10:20:30Z"),
                                        StringVariant(L"key")});
  ASSERT_EQ(ofDate.status, S_OK) << ofDate.description;
  ASSERT_EQ(ofText.status, S_OK) << ofText.description;
  // The signature is returned as 128 characters.
  EXPECT_EQ(ofText.text.size(), 128u);
  const std::string log = host_.Log();
  // The log shows the request id followed by the text's UTC time in yyyyMMddHHmmss form.
  EXPECT_NE(log.find("COM_SIG20200701102030"), std::string::npos) << "the text's UTC time: " << log;
  const DispatchResult withItems =
      Invoke(communicator_, L"GenerateRequestSignature_2",
             {StringVariant(L"COM_SIG"), StringVariant(L"2020-07-01T10:20:30Z"), StringVariant(L"key"),
              VariantArray({})});
  EXPECT_EQ(withItems.text, ofText.text) << "an empty item list signs like the first form";
  const DispatchResult number = Invoke(communicator_, L"GenerateRequestSignature",
                                       {StringVariant(L"COM_SIG"), IntegerVariant(5), StringVariant(L"key")});
  // A number for the time is reported as an exception from inside the call, with the type mismatch
  // in scode rather than as the status.
  EXPECT_EQ(number.status, DISP_E_EXCEPTION);
  EXPECT_EQ(number.scode, DISP_E_TYPEMISMATCH);
}

TEST_F(LateBinding, EachClassHasItsOwnOperations) {
  IDispatch* v2 = nullptr;
  ASSERT_EQ(Create(__uuidof(V2Communicator), &v2), S_OK) << ErrorDescription();
  std::vector<VARIANT> nine;
  for (int i = 0; i < 9; ++i) nine.push_back(EmptyVariant());
  // Nine arguments give DISP_E_BADPARAMCOUNT, showing that the API 2.0 class has its own argument
  // count.
  EXPECT_EQ(Invoke(v2, L"QueryTaxpayerOperation", nine).status, DISP_E_BADPARAMCOUNT)
      << "the API 2.0 taxpayer query takes ten arguments";
  v2->Release();

  IDispatch* legacy = nullptr;
  ASSERT_EQ(Create(__uuidof(LegacyCommunicator), &legacy), S_OK) << ErrorDescription();
  // The legacy class does not know these names at all.
  for (const wchar_t* absent : {L"ManageAnnulmentOperation", L"GenerateSHA512Hash", L"QueryTaxpayerOperation"}) {
    EXPECT_EQ(Invoke(legacy, absent, {}).status, DISP_E_UNKNOWNNAME) << Narrow(absent);
  }
  VARIANT echo = EmptyVariant();
  V_VT(&echo) = VT_BOOL;
  V_BOOL(&echo) = VARIANT_FALSE;
  // Logger takes the line, a log file path and a boolean, and succeeds on the legacy class.
  EXPECT_EQ(Invoke(legacy, L"Logger", {StringVariant(L"a line"), StringVariant(host_.Path() + L"\\other.log"), echo})
                .status,
            S_OK);
  legacy->Release();
}

}  // namespace
}  // namespace kelvo::test::com
