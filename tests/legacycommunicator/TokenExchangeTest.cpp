// The legacy token exchange against a scripted transport: the token decrypted
// into TokenExchangeResponseExt as the shared decryption does it, and error
// answers passed on as result strings.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "legacycommunicator/LegacyTestSupport.h"
#include "support/AesEcbEncryption.h"
#include "support/JsonValue.h"

namespace kelvo::test {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

// Holds the operation's result, which is empty when the operation failed, and the host folder's
// log as it stood after the call; the tests read that log for its entry kinds and to confirm the
// token is not in it.
struct Exchange {
  std::optional<std::string> result;
  std::string log;
};

// Runs one exchange against a transport that gives a single scripted answer. The folder, transport
// and communicator are all built fresh on each call, so no state carries over between runs. Each
// call also gets a new request id from UniqueRequestId.
Exchange RunExchange(int status, const std::string& answerBody, const std::string& exchangeKey) {
  LegacyHostFolder folder;
  ScriptedTransport transport = ScriptedTransport::Answering(status, "Status", answerBody);
  TestLegacyCommunicator communicator;
  communicator.SetHttpTransport(transport);
  const SimulatorUser& user = DefaultSimulatorUser();
  // Stays alive until the function returns, so it spans the whole operation.
  const ConsoleCapture echo;
  Exchange exchange;
  exchange.result = communicator.TokenExchangeOperation(UniqueRequestId(), user.login, user.password,
                                                        user.taxNumber, user.signKey, exchangeKey, std::nullopt);
  // The log is read only after the operation returns, so it holds every entry the operation wrote.
  exchange.log = folder.Log();
  return exchange;
}

TEST(LegacyTokenExchange, DecryptsTheReferenceVectorsIntoTheExtendedAnswer) {
  const auto vectors = LoadSharedDigestVectors();
  // The test is skipped rather than failed when the shared vectors are not in the checkout.
  if (!vectors) GTEST_SKIP() << "no ../shared/vectors/digests.json: the reference vectors are absent";
  for (const JsonValue& v : (*vectors)["exchangeToken"].items) {
    // Tags each failure with the vector's key, so the failing vector can be told apart from the
    // others.
    SCOPED_TRACE(v["exchangeKey"].text);
    const std::string token = v["decodedExchangeToken"].text;
    const Exchange exchange =
        RunExchange(200, LegacyTokenExchangeAnswer(v["encodedExchangeToken"].text), v["exchangeKey"].text);
    ASSERT_TRUE(exchange.result.has_value()) << exchange.log;
    EXPECT_EQ(RootName(*exchange.result), "TokenExchangeResponseExt");
    // EndsWith requires the decoded token to be the last element, followed by CRLF before the
    // closing root tag.
    EXPECT_THAT(*exchange.result, EndsWith("<decodedExchangeToken>" + token +
                                           "</decodedExchangeToken>\r\n</TokenExchangeResponseExt>"));
    EXPECT_THAT(*exchange.result, HasSubstr("=\"http://schemas.nav.gov.hu/OSA/1.0/api\""));
    // The decrypted token must never appear in the log.
    EXPECT_THAT(exchange.log, Not(HasSubstr(token)));
  }
}

TEST(LegacyTokenExchange, ATokenThatDoesNotDecryptFailsTheOperation) {
  const std::string key = DefaultSimulatorUser().exchangeKey;
  const Exchange exchange =
      RunExchange(200, LegacyTokenExchangeAnswer(Base64("not sixteen bytes")), key);
  EXPECT_FALSE(exchange.result.has_value());
  const std::vector<LogEntry> entries = ParseLog(exchange.log);
  // A failed decryption still logs the exchange in full and then adds a single failure entry at
  // the end.
  EXPECT_THAT(Kinds(entries), ElementsAre("request", "status", "length", "response", "failure"));
  EXPECT_THAT(entries.back().text, HasSubstr("exchange token cannot be decrypted"));
}

TEST(LegacyTokenExchange, ErrorAnswersComeBackAsTheirResultStrings) {
  const std::string key = DefaultSimulatorUser().exchangeKey;
  // Status 500 with a general error and status 400 with a general exception both come back as
  // result strings that keep their own root element.
  const Exchange error = RunExchange(500, LegacyGeneralErrorAnswer("OPERATION_FAILED"), key);
  ASSERT_TRUE(error.result.has_value());
  EXPECT_EQ(RootName(*error.result), "GeneralErrorResponse");
  EXPECT_THAT(*error.result, Not(HasSubstr("decodedExchangeToken")));
  const Exchange exception = RunExchange(400, LegacyGeneralExceptionAnswer("INVALID_REQUEST"), key);
  ASSERT_TRUE(exception.result.has_value());
  EXPECT_EQ(RootName(*exception.result), "GeneralExceptionResponse");
  // An API 3.0 answer is no API 1.x answer.
  const Exchange other = RunExchange(
      200, "<TokenExchangeResponse xmlns=\"http://schemas.nav.gov.hu/OSA/3.0/api\"/>", key);
  // A 200 status is not enough: an answer outside the 1.0 namespace gives no result.
  EXPECT_FALSE(other.result.has_value());
}

}  // namespace
}  // namespace kelvo::test
