// The WinHTTP transport seen from a host: a server whose chain the CA bundle
// does not vouch for gets no request byte, and a server that speaks only TLS
// 1.1 or older cannot be reached.
#include <gtest/gtest.h>

#include "windows/WineDetection.h"
#include "windows/host/HostFixture.h"

namespace kelvo::test::windows {
namespace {

struct Communicator;
using Create = Communicator*(__stdcall*)(const char*, char**);
using Destroy = void(__stdcall*)(Communicator*);
using ObjectTaxpayerQuery = char*(__stdcall*)(Communicator*, const char*, const char*, const char*, const char*,
                                        const char*, const char*, const char*, const char*, const char*);

class TransportTest : public HostTest {
 protected:
  // A taxpayer query through a communicator configured for url and ca.
  std::optional<std::string> QueryThrough(const std::string& url, const std::string& ca) {
    const auto config = Folder() / "transport.config";
    WriteConfiguration(config, url, ca);
    char* error = nullptr;
    Communicator* communicator =
        Library().Get<Create>("KelvoV3Communicator_CreateFromFile")(config.string().c_str(), &error);
    EXPECT_NE(communicator, nullptr) << TakeOver(error, true).text.value_or("");
    const std::string requestId = NewRequestId();
    char* result = Library().Get<ObjectTaxpayerQuery>("KelvoV3Communicator_QueryTaxpayerOperation")(
        communicator, requestId.c_str(), kLogin, kPassword, kTaxNumber, kSignKey, kExchangeKey, nullptr, nullptr,
        "11223344");
    Library().Get<Destroy>("KelvoV3Communicator_Destroy")(communicator);
    return TakeOver(result, true).text;
  }
};

TEST_F(TransportTest, AServerTheBundleDoesNotVouchForGetsNoRequest) {
  const std::string otherCa = Environment("KELVO_OLD_TLS_CA");  // another simulator's own certificate
  if (otherCa.empty()) GTEST_SKIP() << "no second simulator";
  Control(L"POST", L"/control/reset-stats");
  EXPECT_FALSE(QueryThrough(Environment("KELVO_SIMULATOR_URL"), otherCa));
  EXPECT_NE(LastErrorText().find("CA bundle"), std::string::npos) << LastErrorText();
  // Windows cancels the request when the status callback closes it before
  // the first byte; wine's WinHTTP sends it all the same and only the answer
  // is refused.
  if (!RunningUnderWine()) {
    const std::string stats = Control(L"GET", L"/control/stats");
    EXPECT_NE(stats.find("requests=0\n"), std::string::npos) << stats;
  }
}

TEST_F(TransportTest, AServerOfferingOnlyTls11CannotBeReached) {
  const std::string oldUrl = Environment("KELVO_OLD_TLS_URL");
  if (oldUrl.empty()) GTEST_SKIP() << "no second simulator";
  EXPECT_FALSE(QueryThrough(oldUrl, Environment("KELVO_OLD_TLS_CA")));
  EXPECT_FALSE(LastErrorText().empty());
}

struct FaultCase {
  const char* mode;
  bool answered;          // a result string comes back
  const char* resultPart;  // what it holds
};

TEST_F(TransportTest, ErrorStatusesBringTheirBodyAndBrokenAnswersFailCleanly) {
  const FaultCase cases[] = {
      {"error-500-general-error", true, "GeneralErrorResponse"},
      {"error-400-general-exception", true, "GeneralExceptionResponse"},
      {"chunked", true, "QueryTaxpayerResponse"},
      {"no-content-length", true, "QueryTaxpayerResponse"},
      {"truncated-body", false, ""},
      {"reset-before-status", false, ""},
      {"error-500-html", false, ""},
  };
  const std::string url = Environment("KELVO_SIMULATOR_URL");
  const std::string ca = Environment("KELVO_SIMULATOR_CA");
  for (const FaultCase& fault : cases) {
    SCOPED_TRACE(fault.mode);
    Control(L"POST", L"/control/fault", std::string(fault.mode) + " 1");
    const std::optional<std::string> result = QueryThrough(url, ca);
    EXPECT_EQ(result.has_value(), fault.answered) << LastErrorText();
    if (result) {
      EXPECT_NE(result->find(fault.resultPart), std::string::npos) << *result;
    }
  }
  Control(L"POST", L"/control/fault", "none");
}

}  // namespace
}  // namespace kelvo::test::windows
