// What the API 2.0 communicator makes of the service's answers, scripted: the
// decrypted exchange token in an API 2.0 TokenExchangeResponseExt, error
// answers of API 2.0 returned as result strings, and answers of API 3.0,
// which are not API 2.0 answers, ending the operation with a failure entry.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "communication/v2/Communicator.h"
#include "platform/XmlTree.h"
#include "support/AesEcbEncryption.h"
#include "support/ElementSequence.h"
#include "support/HostFolder.h"
#include "support/LogEntries.h"
#include "support/ScriptedTransport.h"
#include "support/ServiceAnswers.h"
#include "support/SimulatorProcess.h"
#include "support/XmlTextSearch.h"
#include "support/XmlTreeWalk.h"

namespace kelvo::test {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using Communicator = WithTestSeams<Communication::v2::Communicator>;

// The plaintext the scripted answer carries in encrypted form; the tests look for it in the result
// string and check that it never reaches the log.
constexpr std::string_view kToken = "9b1c4a2e-5f3d-4e7a-b6c8-0d1e2f3a4b5c";

// What one token exchange leaves behind: the result string, which is empty when the operation ends
// in a failure; the working folder's log text; and the number of requests the transport received.
struct Exchange {
  std::optional<std::string> result;
  std::string log;
  int posts = 0;
};

// Runs one token exchange against a transport that answers every post with the given status and
// body, using the reason phrase "OK" only for 200. The folder is local, so its log is read here
// before the folder goes out of scope.
Exchange TokenExchange(int status, const std::string& answerBody) {
  HostFolder folder(kNoServiceUri, Api2OperationPaths());
  ScriptedTransport transport = ScriptedTransport::Answering(status, status == 200 ? "OK" : "Error", answerBody);
  Communicator communicator;
  communicator.SetHttpTransport(transport);
  const SimulatorUser& user = DefaultSimulatorUser();
  Exchange exchange;
  // The default user's exchange key is the one EncryptedToken encrypts with, so a matching answer
  // decrypts back to kToken.
  exchange.result = communicator.TokenExchangeOperation(UniqueRequestId(), user.login, user.password,
                                                        user.taxNumber, user.signKey, user.exchangeKey,
                                                        std::nullopt);
  exchange.log = folder.Log();
  exchange.posts = transport.Posts();
  return exchange;
}

// The token encrypted with AES-ECB under the default user's exchange key and then Base64-encoded,
// the form in which TokenExchangeAnswer carries it.
std::string EncryptedToken() { return Base64(AesEcbEncrypt(DefaultSimulatorUser().exchangeKey, kToken)); }

TEST(V2Answers, TheTokenIsDecryptedIntoAnApi2TokenExchangeResponseExt) {
  const Exchange exchange = TokenExchange(200, TokenExchangeAnswer(EncryptedToken(), kApi2Answers));
  ASSERT_TRUE(exchange.result.has_value()) << exchange.log;
  // The decoded token is the last child of the result, and the text uses CRLF line ends.
  EXPECT_THAT(*exchange.result, EndsWith("<decodedExchangeToken>" + std::string(kToken) +
                                         "</decodedExchangeToken>\r\n</TokenExchangeResponseExt>"));
  // Parsed so that namespaces can be checked: the root has none, and every child but
  // decodedExchangeToken is in the API 2.0 namespace.
  const auto root = platform::ParseXmlDocument(*exchange.result);
  EXPECT_EQ(root->localName, "TokenExchangeResponseExt");
  EXPECT_EQ(root->namespaceUri, "");
  std::vector<std::string> children;
  for (const platform::XmlElement* child : ChildElements(*root)) {
    children.push_back(child->localName);
    EXPECT_EQ(child->namespaceUri, child->localName == "decodedExchangeToken" ? "" : api::xml::ns::ApiV2);
  }
  EXPECT_THAT(children, ElementsAre("header", "result", "encodedExchangeToken", "tokenValidityFrom",
                                    "tokenValidityTo", "decodedExchangeToken"));
  // The plaintext token must not appear anywhere in the log text.
  EXPECT_EQ(exchange.log.find(kToken), std::string::npos) << "the token is a secret";
}

TEST(V2Answers, ErrorAnswersOfApi2AreResultStrings) {
  // Each case pairs an HTTP status with the error answer sent under it and the root element
  // expected in the returned string: 500 gives GeneralErrorResponse and 400 gives
  // GeneralExceptionResponse.
  for (const auto& [status, body, root] :
       {std::tuple{500, GeneralErrorAnswer("OPERATION_FAILED", kApi2Answers), "GeneralErrorResponse"},
        std::tuple{400, GeneralExceptionAnswer("INVALID_REQUEST", kApi2Answers), "GeneralExceptionResponse"}}) {
    const Exchange exchange = TokenExchange(status, body);
    // Error answers still produce a value: the operation returns the answer's text instead of
    // failing.
    ASSERT_TRUE(exchange.result.has_value()) << exchange.log;
    EXPECT_EQ(RootName(*exchange.result), root);
    // No decrypted token is added to an error answer.
    EXPECT_EQ(ElementCount(*exchange.result, "decodedExchangeToken"), 0u);
  }
}

TEST(V2Answers, AnApi3AnswerEndsTheOperationWithAFailureEntry) {
  struct Case {
    int status;
    std::string body;
    std::string arrivedNamespace;
  };
  // Three API 3.0 answers: a successful token answer and both error kinds. The exception answer
  // arrives in the common namespace, the other two in the API 3.0 namespace.
  for (const Case& c : {Case{200, TokenExchangeAnswer(EncryptedToken(), kApi3Answers), "OSA/3.0/api"},
                        Case{500, GeneralErrorAnswer("OPERATION_FAILED", kApi3Answers), "OSA/3.0/api"},
                        Case{400, GeneralExceptionAnswer("INVALID_REQUEST", kApi3Answers), "NTCA/1.0/common"}}) {
    SCOPED_TRACE(c.body);
    const Exchange exchange = TokenExchange(c.status, c.body);
    EXPECT_FALSE(exchange.result.has_value()) << *exchange.result;
    // Exactly one post: an answer that cannot be read is not followed by another request.
    EXPECT_EQ(exchange.posts, 1);
    const auto entries = ParseLog(exchange.log);
    // The log entries, in order: signature base, request, HTTP status, length, answer body, and
    // then the failure entry last.
    ASSERT_THAT(Kinds(entries), ElementsAre("signature", "request", "status", "length", "response", "failure"))
        << exchange.log;
    // The failure entry names both the namespace that arrived and the API 2.0 namespace that was
    // expected.
    EXPECT_THAT(entries.back().text, HasSubstr(c.arrivedNamespace));
    EXPECT_THAT(entries.back().text, HasSubstr("OSA/2.0/api"));
  }
}

}  // namespace
}  // namespace kelvo::test
