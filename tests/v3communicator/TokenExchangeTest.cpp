// Token exchange against a scripted transport: the decryption of the exchange
// token under the exchange key and the cipherMode setting, and every way it
// fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "communication/TokenDecryption.h"
#include "support/JsonValue.h"
#include "support/SimulatorProcess.h"
#include "v3communicator/V3TestSupport.h"

namespace kelvo::test {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

// Default plaintext for EncryptedToken and the expected decryption result. At 36 bytes it is long
// enough for the log check in ExpectDecoded to apply.
constexpr std::string_view kToken = "9b1c4a2e-5f3d-4e7a-b6c8-0d1e2f3a4b5c";

// The outcome of one token exchange: result holds the answer XML, or nothing when the operation
// failed; log holds the host folder's log text, read after the call.
struct Exchange {
  std::optional<std::string> result;
  std::string log;
};

// Each run gets a fresh host folder configured with the given cipherMode, a scripted transport
// that answers 200 with answerBody, and a communicator using that transport. Credentials come from
// the default simulator user, but the exchange key is the parameter, so tests can pass a wrong,
// short or missing key.
Exchange RunExchange(const std::string& answerBody, const std::optional<std::string>& exchangeKey,
                     const std::string& cipherMode = "ECB") {
  HostFolder folder("http://127.0.0.1:9", {{"cipherMode", cipherMode}});
  ScriptedTransport transport = ScriptedTransport::Answering(200, "OK", answerBody);
  TestCommunicator communicator;
  communicator.SetHttpTransport(transport);
  const SimulatorUser& user = DefaultSimulatorUser();
  Exchange exchange;
  exchange.result = communicator.TokenExchangeOperation(UniqueRequestId(), user.login, user.password,
                                                        user.taxNumber, user.signKey, exchangeKey, std::nullopt);
  // The log is read only after the operation returns, so it holds every entry the exchange wrote,
  // including any failure.
  exchange.log = folder.Log();
  return exchange;
}

// Test-side counterpart of the decryption under test: AES in ECB mode under the key's bytes, then
// Base64, which is the form the answer's encodedExchangeToken carries.
std::string EncryptedToken(std::string_view key, std::string_view plaintext = kToken) {
  return Base64(AesEcbEncrypt(key, plaintext));
}

// The decoded token must sit in a TokenExchangeResponseExt answer, as the last element, after the
// encrypted token, which is kept.
void ExpectDecoded(const Exchange& exchange, std::string_view token) {
  ASSERT_TRUE(exchange.result.has_value()) << exchange.log;
  EXPECT_EQ(RootName(*exchange.result), "TokenExchangeResponseExt");
  EXPECT_EQ(ElementText(*exchange.result, "decodedExchangeToken"), std::string(token));
  // The decrypted token stands last, beside the encrypted one.
  EXPECT_THAT(*exchange.result, EndsWith("<decodedExchangeToken>" + std::string(token) +
                                         "</decodedExchangeToken>\r\n</TokenExchangeResponseExt>"));
  EXPECT_TRUE(ElementText(*exchange.result, "encodedExchangeToken").has_value());
  // Neither the decrypted token nor the exchange key reaches the log.
  if (token.size() > 8) {
    EXPECT_THAT(exchange.log, Not(HasSubstr(std::string(token))));
  }
  EXPECT_THAT(exchange.log, Not(HasSubstr(DefaultSimulatorUser().exchangeKey)));
  // Exactly five entries in this order. A trailing failure entry would mean decryption failed.
  EXPECT_THAT(Kinds(ParseLog(exchange.log)), ElementsAre("signature", "request", "status", "length", "response"));
}

void ExpectDecryptionFailure(const Exchange& exchange, std::string_view why) {
  // gtest streams the message only when the check fails, that is when result has a value, so the
  // dereference never touches an empty optional.
  EXPECT_FALSE(exchange.result.has_value()) << *exchange.result;
  const std::vector<LogEntry> entries = ParseLog(exchange.log);
  // The failure comes sixth, after the answer was received and logged. This shows that decryption
  // problems appear only once the whole exchange has completed.
  ASSERT_THAT(Kinds(entries), ElementsAre("signature", "request", "status", "length", "response", "failure"))
      << exchange.log;
  // The last entry's text must name the reason, for example "cipherMode" or "padding".
  EXPECT_THAT(entries.back().text, HasSubstr(std::string(why)));
}

TEST(TokenDecryption, TheKeyLengthDecidesTheAesVariant) {
  // Keys of 16, 24 and 32 characters. Each one encrypts the token and must decrypt it again, one
  // key size per AES variant.
  for (const std::string key : {"CE8F5E215119FA7D", "ABCDEFGHIJKLMNOPQRSTUVWX", "0123456789ABCDEF0123456789ABCDEF"}) {
    SCOPED_TRACE(key);
    ExpectDecoded(RunExchange(TokenExchangeAnswer(EncryptedToken(key)), key), kToken);
  }
}

TEST(TokenDecryption, DecryptsTheReferenceVectors) {
  const auto vectors = LoadSharedDigestVectors();
  // Skipped, with its reason, when the shared vectors file is absent. If the file exists, its
  // exchangeToken list must not be empty.
  if (!vectors) GTEST_SKIP() << "no ../shared/vectors/digests.json: the reference vectors are absent";
  const auto& list = (*vectors)["exchangeToken"].items;
  ASSERT_FALSE(list.empty());
  for (const JsonValue& v : list) {
    SCOPED_TRACE(v["exchangeKey"].text);
    ExpectDecoded(RunExchange(TokenExchangeAnswer(v["encodedExchangeToken"].text), v["exchangeKey"].text,
                              v["cipherMode"].text),
                  v["decodedExchangeToken"].text);
  }
}

TEST(TokenDecryption, ACharacterBeyondAsciiInTheKeyCountsAsAQuestionMark) {
  // 15 ASCII characters and an e with acute accent: 16 characters, 17 bytes.
  const std::string key = "CE8F5E215119FA7\xC3\xA9";
  // The key is 17 bytes long, which no AES variant accepts. It still decrypts a token encrypted
  // under the same text with '?' in place of the accented letter, so the key is converted per
  // character, not per byte.
  ExpectDecoded(RunExchange(TokenExchangeAnswer(EncryptedToken("CE8F5E215119FA7?")), key), kToken);
  // Worked example of the conversion: "a" stays, the two-byte character becomes one '?', the
  // four-byte sequence becomes one '?', "z" stays, and the stray 0xFF byte becomes '?'. That gives
  // five bytes.
  EXPECT_EQ(Communication::Common::ExchangeKeyBytes("a\xC3\xA9\xF0\x9F\x98\x80z\xFF"),
            (std::vector<std::uint8_t>{'a', '?', '?', 'z', '?'}));
}

TEST(TokenDecryption, ThePlaintextIsReadAsUtf8OrByItsByteOrderMarkWithReplacement) {
  const std::string key = DefaultSimulatorUser().exchangeKey;
  // The leading UTF-8 byte order mark is dropped and the rest is read as UTF-8.
  ExpectDecoded(RunExchange(TokenExchangeAnswer(EncryptedToken(key, "\xEF\xBB\xBFtok\xC3\xA9n")), key),
                "tok\xC3\xA9n");
  // UTF-16 little endian with its mark.
  ExpectDecoded(RunExchange(TokenExchangeAnswer(EncryptedToken(key, std::string("\xFF\xFEt\0o\0k\0", 8))), key),
                "tok");
  // What does not decode becomes U+FFFD, by the rule for answer bodies.
  ExpectDecoded(RunExchange(TokenExchangeAnswer(EncryptedToken(key, "to\xE1k")), key), "to\xEF\xBF\xBDk");
  // Seven bytes: after the mark, "t" and "o" decode, and the lone "k" byte without its partner
  // becomes U+FFFD.
  ExpectDecoded(RunExchange(TokenExchangeAnswer(EncryptedToken(key, std::string("\xFF\xFEt\0o\0k", 7))), key),
                "to\xEF\xBF\xBD");
}

TEST(TokenDecryption, CipherModeIsAnEnumerationTextReadAtEachDecryption) {
  const std::string key = DefaultSimulatorUser().exchangeKey;
  const std::string answer = TokenExchangeAnswer(EncryptedToken(key));
  // Surrounding spaces are accepted and so is a number, but letter case is not ("ecb" fails). A
  // name that is not a member ("GCM") fails, and the failure names the cipherMode setting.
  ExpectDecoded(RunExchange(answer, key, " ECB "), kToken);
  ExpectDecoded(RunExchange(answer, key, "2"), kToken);  // the value of ECB
  ExpectDecryptionFailure(RunExchange(answer, key, "ecb"), "cipherMode");
  ExpectDecryptionFailure(RunExchange(answer, key, "GCM"), "cipherMode");
  // A mode that needs an initialisation vector the system does not have.
  ExpectDecryptionFailure(RunExchange(answer, key, "CBC"), "CBC");
}

TEST(TokenDecryption, KeyTokenAndPaddingFailuresAreOperationFailures) {
  const std::string key = DefaultSimulatorUser().exchangeKey;
  const std::string answer = TokenExchangeAnswer(EncryptedToken(key));
  // A 15-character key has no AES variant, and the failure states its byte count.
  ExpectDecryptionFailure(RunExchange(answer, key.substr(0, 15)), "15 bytes");
  ExpectDecryptionFailure(RunExchange(answer, std::nullopt), "exchange key is missing");
  // A key of valid length that is not the encrypting key decrypts to garbage, which fails the
  // padding check.
  ExpectDecryptionFailure(RunExchange(answer, "0000000000000000"), "padding");
  // An answer without the encodedExchangeToken element fails and names that element.
  ExpectDecryptionFailure(RunExchange(TokenExchangeAnswer(std::nullopt), key), "encodedExchangeToken");
  // "short" is 5 bytes after Base64 decoding, not a multiple of the 16-byte block size.
  ExpectDecryptionFailure(RunExchange(TokenExchangeAnswer(Base64("short")), key), "16-byte blocks");
}

TEST(TokenDecryption, ErrorAnswersAndOtherOperationsAnswersAreLeftAlone) {
  const std::string key = DefaultSimulatorUser().exchangeKey;
  HostFolder folder;
  // A 500 answer with a general error body: the communicator returns that body as its result
  // instead of failing, and adds no decodedExchangeToken.
  ScriptedTransport transport = ScriptedTransport::Answering(500, "Internal Server Error", GeneralErrorAnswer("X"));
  TestCommunicator communicator;
  communicator.SetHttpTransport(transport);
  const SimulatorUser& user = DefaultSimulatorUser();
  const auto result = communicator.TokenExchangeOperation(UniqueRequestId(), user.login, user.password,
                                                          user.taxNumber, user.signKey, key, std::nullopt);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(RootName(*result), "GeneralErrorResponse");
  EXPECT_THAT(*result, Not(HasSubstr("decodedExchangeToken")));
}

}  // namespace
}  // namespace kelvo::test
