// The request pipeline against a scripted transport: what is posted, and for
// every kind of answer or failure, which log entries are written in which
// order and whether a result string comes back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <variant>

#include "api/xml/MessageReader.h"
#include "communication/OperationFailure.h"
#include "platform/FileLock.h"
#include "platform/XmlTree.h"
#include "support/FileSizeLimit.h"
#include "support/HostileText.h"
#include "support/SimulatorProcess.h"
#include "v3communicator/V3TestSupport.h"

namespace kelvo::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using Communication::Common::LastFailure;

// Runs the taxpayer query as the default simulator user about a fixed tax number. A default
// argument is evaluated again at each call, so each call without an explicit id gets a new
// UniqueRequestId() value. Tests that need a malformed id pass their own.
std::optional<std::string> QueryTaxpayer(const TestCommunicator& communicator,
                                         const std::optional<std::string>& requestId = UniqueRequestId()) {
  const SimulatorUser& user = DefaultSimulatorUser();
  return communicator.QueryTaxpayerOperation(requestId, user.login, user.password, user.taxNumber,
                                             user.signKey, user.exchangeKey, std::nullopt, std::nullopt,
                                             "24587193");
}

// Builds the failure alternative of the HttpResult variant, for rows where the transport gives
// back no HTTP answer at all.
platform::HttpResult Failure(platform::HttpFailureKind kind, std::string description) {
  return platform::HttpFailure{kind, std::move(description)};
}

// Builds the answer alternative. The declared length is set apart from the body, so a row can
// claim 10 bytes for a body of another size, and the Success row passes -1.
platform::HttpResult Answer(int status, std::string reason, std::string body, std::int64_t length) {
  platform::HttpResponse response;
  response.statusCode = status;
  response.reasonPhrase = std::move(reason);
  response.contentLength = length;
  response.body = std::move(body);
  return response;
}

// One scenario of the failure table. It holds the scripted transport outcome and the log kinds
// expected after the two entries every row writes. It also holds the root the returned string must
// have, or nullopt when no string may come back.
struct Row {
  std::string name;
  platform::HttpResult result;
  std::vector<std::string> kinds;  // after the signature base and the request
  std::optional<std::string> resultRoot;
};

// Prints only the name, so gtest messages and parameter listings identify the row instead of
// trying to print the variant.
std::ostream& operator<<(std::ostream& out, const Row& row) { return out << row.name; }

class FailureTable : public ::testing::TestWithParam<Row> {};

TEST_P(FailureTable, LogsTheEntriesInOrderAndReturnsOnlyReadableAnswers) {
  const Row& row = GetParam();
  HostFolder folder;
  // The transport ignores the request it is given and returns the row's outcome for every post.
  ScriptedTransport transport([&](const platform::HttpRequest&) { return row.result; });
  TestCommunicator communicator;
  communicator.SetHttpTransport(transport);

  const std::optional<std::string> result = QueryTaxpayer(communicator);

  // Every row begins with "signature" and "request", so only the tail varies. For example, the
  // Success row expects signature, request, status, length, response.
  std::vector<std::string> expected{"signature", "request"};
  expected.insert(expected.end(), row.kinds.begin(), row.kinds.end());
  const std::vector<LogEntry> entries = ParseLog(folder.Log());
  EXPECT_THAT(Kinds(entries), ElementsAreArray(expected)) << folder.Log();
  // A returned string is expected to be rewritten, not passed through: it has the row's root, no
  // leading XML declaration, and CRLF line breaks.
  if (row.resultRoot) {
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(RootName(*result), *row.resultRoot);
    EXPECT_FALSE(result->starts_with("<?xml"));
    EXPECT_THAT(*result, HasSubstr("\r\n"));
  } else {
    EXPECT_FALSE(result.has_value()) << *result;
  }
  // In this table a "status" entry appears exactly in the rows whose answer was read as XML, and
  // only those rows leave one archive file. Status200NotXml, for example, logs just "failure" and
  // archives nothing.
  const bool bodyRead = std::find(expected.begin(), expected.end(), "status") != expected.end();
  EXPECT_EQ(folder.ArchiveFiles().size(), bodyRead ? 1u : 0u);
  // Only Transport failures are compared verbatim. The description of an InvalidRequest or Body
  // failure ends up in a "failure" entry whose text is not checked here.
  if (std::holds_alternative<platform::HttpFailure>(row.result) &&
      std::get<platform::HttpFailure>(row.result).kind == platform::HttpFailureKind::Transport) {
    // The transport failure entry is the cause's description, as it stands.
    EXPECT_EQ(entries.back().text, std::get<platform::HttpFailure>(row.result).description);
  }
  // The thread's last failure tells why there is no result, as the last
  // entry does; after a result there is none.
  if (row.resultRoot) {
    EXPECT_EQ(LastFailure(), std::nullopt);
  } else {
    ASSERT_TRUE(LastFailure().has_value());
    const std::string& last = entries.back().text;
    // A "failure" entry is expected to equal the thread's last failure once its timestamp prefix
    // is removed. A "transport" entry is compared as it stands.
    EXPECT_EQ(*LastFailure(), entries.back().kind == "failure" ? AfterTimestamp(last) : last);
  }
}

// An HTML error page that is not well-formed XML: void elements stay unclosed and an attribute is
// unquoted. Its row expects a lone failure with no status entry.
const std::string kHtml =
    "<!DOCTYPE html><html><head><meta charset=utf-8><title>Error</title></head>"
    "<body><h1>500</h1><br></body></html>";

// Error roots are returned under 500 and 400, but the same general error under 200 ends in a
// failure after the response entry, as do foreign roots and a redirect. Bodies that do not read as
// XML fail before any status entry. Transport failures log "transport"; the others log "failure".
// The last argument names each instance after its row, so row names must be unique valid test
// names.
INSTANTIATE_TEST_SUITE_P(
    Pipeline, FailureTable,
    ::testing::Values(
        Row{"Success", Answer(200, "OK", TaxpayerAnswer(), -1), {"status", "length", "response"},
            "QueryTaxpayerResponse"},
        Row{"Status500GeneralError", Answer(500, "Internal Server Error", GeneralErrorAnswer("X"), 10),
            {"status", "length", "response"}, "GeneralErrorResponse"},
        Row{"Status400GeneralException", Answer(400, "Bad Request", GeneralExceptionAnswer("X"), 10),
            {"status", "length", "response"}, "GeneralExceptionResponse"},
        Row{"Status200GeneralError", Answer(200, "OK", GeneralErrorAnswer("X"), 10),
            {"status", "length", "response", "failure"}, std::nullopt},
        Row{"Status200NotXml", Answer(200, "OK", "not xml at all", 14), {"failure"}, std::nullopt},
        Row{"Status500EmptyBody", Answer(500, "Internal Server Error", "", 0), {"failure"}, std::nullopt},
        Row{"Status500HtmlPage", Answer(500, "Internal Server Error", kHtml, 10), {"failure"}, std::nullopt},
        Row{"Status500OtherRoot", Answer(500, "Internal Server Error", "<Oops><why>x</why></Oops>", 10),
            {"status", "length", "response", "failure"}, std::nullopt},
        Row{"Status302", Answer(302, "Found", "<Moved/>", 8), {"status", "length", "response", "failure"},
            std::nullopt},
        Row{"NoAnswer", Failure(platform::HttpFailureKind::Transport, "ConnectFailure: Connection refused (test)"),
            {"transport"}, std::nullopt},
        Row{"UnusableAddress", Failure(platform::HttpFailureKind::InvalidRequest, "UnsupportedProtocol: ftp"),
            {"failure"}, std::nullopt},
        Row{"BodyBroken", Failure(platform::HttpFailureKind::Body, "ReceiveFailure: connection reset"),
            {"failure"}, std::nullopt}),
    [](const ::testing::TestParamInfo<Row>& row) { return row.param.name; });

TEST(Pipeline, PostsTheLoggedRequestTextToTheConcatenatedAddressWithTheXmlHeaders) {
  // The base address ends with a slash and the operation path starts with one. The expected url
  // keeps both, so the two are joined as plain text with no normalising.
  HostFolder folder("http://127.0.0.1:9/base/", {{"operationQueryTaxpayer", "/queryTaxpayer"}});
  ScriptedTransport transport = ScriptedTransport::Answering(200, "OK", TaxpayerAnswer());
  TestCommunicator communicator;
  communicator.SetHttpTransport(transport);

  ASSERT_TRUE(QueryTaxpayer(communicator).has_value());

  const platform::HttpRequest request = transport.LastRequest();
  EXPECT_EQ(request.url, "http://127.0.0.1:9/base//queryTaxpayer");
  using Header = std::pair<std::string, std::string>;
  // ElementsAre checks both headers in this order and that no other header is sent.
  EXPECT_THAT(request.headers, ElementsAre(Header{"Accept", "application/xml"},
                                           Header{"Content-Type", "application/xml"}));
  const std::vector<LogEntry> entries = ParseLog(folder.Log());
  ASSERT_GE(entries.size(), 2u);
  // entries[1] is the request entry. Apart from its timestamp, it equals the posted body byte for
  // byte.
  EXPECT_EQ(AfterTimestamp(entries[1].text), request.body);
  EXPECT_THAT(request.body, StartsWith("<QueryTaxpayerRequest"));
  // The body reads back as the request class.
  EXPECT_NO_THROW(api::xml::ReadMessage<api::v3::QueryTaxpayerRequest>(request.body));
}

TEST(Pipeline, TransportOptionsFollowTheTransportSettingsAndTheExtensionKeys) {
  {
    // With default settings the transport receives these fixed options. maxResponseBytes is 64
    // MiB, i.e. 64 * 1024 * 1024 = 67108864 bytes.
    HostFolder folder;
    ScriptedTransport transport = ScriptedTransport::Answering(200, "OK", TaxpayerAnswer());
    TestCommunicator communicator;
    communicator.SetHttpTransport(transport);
    ASSERT_TRUE(QueryTaxpayer(communicator).has_value());
    const platform::HttpTransportOptions options = transport.LastOptions();
    EXPECT_TRUE(options.expectContinue);
    EXPECT_TRUE(options.tls12Only);
    EXPECT_EQ(options.maxConnectionsPerHost, 9999);
    EXPECT_FALSE(options.caBundlePath.has_value());
    EXPECT_EQ(options.connectTimeoutSeconds, 30);
    EXPECT_EQ(options.requestTimeoutSeconds, 100);
    EXPECT_EQ(options.maxResponseBytes, std::size_t{64} * 1024 * 1024);
  }
  {
    // " 5 " is read as 5, so the timeout setting is trimmed before it is parsed as an integer.
    HostFolder folder("http://127.0.0.1:9", {{"caBundlePath", "/etc/ca.pem"},
                                             {"connectTimeoutSeconds", " 5 "},
                                             {"requestTimeoutSeconds", "7"}});
    ScriptedTransport transport = ScriptedTransport::Answering(200, "OK", TaxpayerAnswer());
    TestCommunicator communicator;
    communicator.SetHttpTransport(transport);
    ASSERT_TRUE(QueryTaxpayer(communicator).has_value());
    const platform::HttpTransportOptions options = transport.LastOptions();
    EXPECT_EQ(options.caBundlePath, "/etc/ca.pem");
    EXPECT_EQ(options.connectTimeoutSeconds, 5);
    EXPECT_EQ(options.requestTimeoutSeconds, 7);
  }
}

TEST(Pipeline, AnUnusableTimeoutSettingIsAnOperationFailureAndNothingIsSent) {
  // The values are zero, negative, non-numeric, fractional and empty, and each is refused. The
  // request entry is already logged, the transport is never called, and the failure entry names
  // the setting. Each iteration uses a fresh folder, so the three-entry log holds only that
  // value's run.
  for (const std::string value : {"0", "-3", "ten", "1.5", ""}) {
    HostFolder folder("http://127.0.0.1:9", {{"requestTimeoutSeconds", value}});
    ScriptedTransport transport = ScriptedTransport::Answering(200, "OK", TaxpayerAnswer());
    TestCommunicator communicator;
    communicator.SetHttpTransport(transport);
    EXPECT_FALSE(QueryTaxpayer(communicator).has_value());
    EXPECT_EQ(transport.Posts(), 0);
    const std::vector<LogEntry> entries = ParseLog(folder.Log());
    EXPECT_THAT(Kinds(entries), ElementsAre("signature", "request", "failure")) << value;
    EXPECT_THAT(entries.back().text, HasSubstr("requestTimeoutSeconds"));
  }
}

TEST(Pipeline, ARequestThatCannotBeWrittenIsAnOperationFailure) {
  HostFolder folder;
  ScriptedTransport transport = ScriptedTransport::Answering(200, "OK", TaxpayerAnswer());
  TestCommunicator communicator;
  communicator.SetHttpTransport(transport);

  // A control character in the request id makes the request unwritable. Unlike a bad timeout, the
  // failure then takes the place of the request entry, leaving only signature and failure.
  EXPECT_FALSE(QueryTaxpayer(communicator, std::string("RID\x01")).has_value());

  EXPECT_EQ(transport.Posts(), 0);
  EXPECT_THAT(Kinds(ParseLog(folder.Log())), ElementsAre("signature", "failure"));
}

// Once the answer is received it reaches the caller: an archive that cannot
// be written is reported in an entry of its own and the answer goes on.
TEST(Pipeline, AnArchiveThatCannotBeWrittenIsReportedAndTheAnswerKept) {
  // Two broken archive paths: a folder that does not exist, and a path whose last component is a
  // regular file.
  for (const std::string archive : {"missing", "plain-file"}) {
    SCOPED_TRACE(archive);
    HostFolder folder;
    WriteFile(folder / "plain-file", "not a folder");
    // Appending an empty component makes the configured xmlPath end with a separator. The plain
    // file exists in both iterations, but only the second points at it.
    folder.Reconfigure({{"xmlPath", (folder.Path() / archive / "").string()}});
    ScriptedTransport transport = ScriptedTransport::Answering(200, "OK", TaxpayerAnswer());
    TestCommunicator communicator;
    communicator.SetHttpTransport(transport);

    const std::optional<std::string> result = QueryTaxpayer(communicator);

    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(RootName(*result), "QueryTaxpayerResponse");
    EXPECT_EQ(LastFailure(), std::nullopt);
    const std::vector<LogEntry> entries = ParseLog(folder.Log());
    // The archive failure is logged between length and response, and the response entry still
    // follows. LastFailure stays empty because the operation as a whole succeeded.
    ASSERT_THAT(Kinds(entries),
                ElementsAre("signature", "request", "status", "length", "failure", "response"));
    EXPECT_THAT(entries[4].text, HasSubstr("archive file"));
    EXPECT_THAT(entries[4].text, HasSubstr((folder.Path() / archive).string()));
  }
}

TEST(Pipeline, StatusLengthArchiveAndResponseEntriesShowTheAnswerAsPrettyPrinted) {
  HostFolder folder;
  // A byte-order mark and a declaration in front of the root.
  const std::string body = "\xEF\xBB\xBF" + TaxpayerAnswer();
  ScriptedTransport transport = ScriptedTransport::Answering(200, "OK", body);
  TestCommunicator communicator;
  communicator.SetHttpTransport(transport);

  const std::optional<std::string> result = QueryTaxpayer(communicator);

  ASSERT_TRUE(result.has_value());
  const std::vector<LogEntry> entries = ParseLog(folder.Log());
  ASSERT_THAT(Kinds(entries), ElementsAre("signature", "request", "status", "length", "response"));
  // The status entry shows the reason phrase rather than the number, with no space after the
  // colon.
  EXPECT_EQ(AfterTimestamp(entries[2].text), " Status code:OK");
  // The length counts the body as received, mark included, so it is TaxpayerAnswer().size() + 3.
  EXPECT_EQ(AfterTimestamp(entries[3].text), " Response length: " + std::to_string(body.size()));
  // The pretty text drops the mark and the declaration, starts at the root, and indents children
  // by two spaces after CRLF.
  const std::string pretty = AfterTimestamp(entries[4].text);
  EXPECT_THAT(pretty, StartsWith("<QueryTaxpayerResponse xmlns="));
  EXPECT_THAT(pretty, HasSubstr("\r\n  <common:header>"));
  ASSERT_EQ(folder.ArchiveFiles().size(), 1u);
  // The archive holds the same text as the response entry plus one trailing CRLF.
  EXPECT_EQ(ReadFile(folder.ArchiveFiles()[0]), pretty + "\r\n");
  EXPECT_EQ(RootName(*result), "QueryTaxpayerResponse");
}

// A byte that is not UTF-8 (here a Latin-2 letter) does not cost the answer:
// it is read as U+FFFD, and archived, logged and returned so.
TEST(Pipeline, AnAnswerWithBytesThatAreNotUtf8IsReadWithReplacementCharacters) {
  HostFolder folder;
  // A 500 general error answer is returned as a result, as in the failure table, so the replaced
  // byte can be seen in the returned string.
  ScriptedTransport transport = ScriptedTransport::Answering(500, "Internal Server Error",
                                                             GeneralErrorAnswer("HIB\xC1S"));
  TestCommunicator communicator;
  communicator.SetHttpTransport(transport);

  const std::optional<std::string> result = QueryTaxpayer(communicator);

  ASSERT_TRUE(result.has_value()) << folder.Log();
  // The single invalid byte becomes the three-byte UTF-8 form of U+FFFD. It must appear the same
  // way in the result, the response entry and the archive.
  const std::string replaced = "HIB\xEF\xBF\xBDS";
  EXPECT_THAT(*result, HasSubstr("<common:errorCode>" + replaced + "</common:errorCode>"));
  const std::vector<LogEntry> entries = ParseLog(folder.Log());
  ASSERT_THAT(Kinds(entries), ElementsAre("signature", "request", "status", "length", "response"));
  EXPECT_THAT(entries[4].text, HasSubstr(replaced));
  ASSERT_EQ(folder.ArchiveFiles().size(), 1u);
  EXPECT_THAT(ReadFile(folder.ArchiveFiles()[0]), HasSubstr(replaced));
}

// Answers built to cost a parser minutes or gigabytes end the operation at
// once, with a failure entry naming the bound, and nothing archived.
TEST(Pipeline, AnswersBeyondTheBoundsOfAnAnswerEndTheOperationNamingTheBound) {
  // The root start tag is left open so that each row appends its own attributes and ending.
  const std::string root = "<QueryTaxpayerResponse xmlns=\"http://schemas.nav.gov.hu/OSA/3.0/api\"";
  // Each pair is a hostile body and the text of the bound its failure must name. In the third
  // body, five nested elements each declare 60 prefixes, so no element alone passes 64 but
  // together 300 declarations are in scope. The last body nests 100 unclosed elements, and the
  // depth bound must be named rather than the missing end tags.
  const std::pair<std::string, std::string> hostile[] = {
      {root + NumberedAttributes("a", 100'000) + "/>", "more than 64 attributes"},
      {root + NumberedAttributes("xmlns:p", 100'000) + "/>", "more than 64 namespace declarations"},
      {root + ">" + Repeated("<e" + NumberedAttributes("xmlns:p", 60) + ">", 5) + "</QueryTaxpayerResponse>",
       "namespace declarations are in scope"},
      {root + ">" + Repeated("<a/>", 8'000'000) + "</QueryTaxpayerResponse>", "more than 500000 nodes"},
      {root + ">" + Repeated("<a>", 100) + "</QueryTaxpayerResponse>", "deeper than 64 levels"},
  };
  for (const auto& [body, bound] : hostile) {
    SCOPED_TRACE(bound);
    HostFolder folder;
    ScriptedTransport transport = ScriptedTransport::Answering(200, "OK", body);
    TestCommunicator communicator;
    communicator.SetHttpTransport(transport);

    EXPECT_EQ(QueryTaxpayer(communicator), std::nullopt);

    const std::vector<LogEntry> entries = ParseLog(folder.Log());
    // Nothing of the answer is logged, so each bound is hit while reading, before the status entry
    // would be written.
    ASSERT_THAT(Kinds(entries), ElementsAre("signature", "request", "failure"));
    EXPECT_THAT(entries[2].text, HasSubstr("is beyond what an answer may hold"));
    EXPECT_THAT(entries[2].text, HasSubstr(bound));
    EXPECT_THAT(LastFailure().value_or(""), HasSubstr(bound));
    EXPECT_TRUE(folder.ArchiveFiles().empty());
  }
}

TEST(Pipeline, ALogThatBecomesUnwritableMidwayStillGivesTheAnswer) {
  HostFolder folder;
  const std::filesystem::path logFolder = folder.Path() / "logs";
  std::filesystem::create_directory(logFolder);
  // The log is moved into its own subfolder so that removing that folder makes later log writes
  // fail. The signature and request entries are already in place by then.
  folder.Reconfigure({{"loggerPath", (logFolder / "log.txt").string()}});
  // The log folder disappears while the request is on its way: no entry of
  // the answer can be written, the answer is archived and returned.
  ScriptedTransport transport([&](const platform::HttpRequest&) {
    // The folder is removed inside the transport call, after the request entry is written and
    // before the answer comes back.
    std::filesystem::remove_all(logFolder);
    return Answer(200, "OK", TaxpayerAnswer(), -1);
  });
  TestCommunicator communicator;
  communicator.SetHttpTransport(transport);

  const std::optional<std::string> result = QueryTaxpayer(communicator);

  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(RootName(*result), "QueryTaxpayerResponse");
  // The archive lives outside the removed folder and is still written.
  EXPECT_EQ(folder.ArchiveFiles().size(), 1u);
}

// Another process holds the log past the wait once the request is sent: the
// answer still reaches the caller, after a bounded wait.
TEST(Pipeline, ALogLockedPastTheWaitStillGivesTheAnswer) {
  HostFolder folder;
  std::unique_ptr<platform::ExclusiveAppendFile> holder;
  ScriptedTransport transport([&](const platform::HttpRequest&) {
    // The holder takes the log with a zero wait inside the transport call, so the lock is held
    // from the moment the answer returns until after the operation ends.
    holder = std::make_unique<platform::ExclusiveAppendFile>(folder.LogPath().string(),
                                                             std::chrono::milliseconds(0));
    return Answer(200, "OK", TaxpayerAnswer(), -1);
  });
  TestCommunicator communicator;
  // A short lock wait keeps the test quick, since every answer entry has to give up waiting.
  communicator.SetLogLockWait(std::chrono::milliseconds(100));
  communicator.SetHttpTransport(transport);

  const std::optional<std::string> result = QueryTaxpayer(communicator);
  // The lock is released before the log is read back.
  holder.reset();

  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(RootName(*result), "QueryTaxpayerResponse");
  EXPECT_EQ(LastFailure(), std::nullopt);
  // Only the entries written before the lock was taken exist. The answer's entries were skipped,
  // and no failure is recorded for them because the operation succeeded.
  EXPECT_THAT(Kinds(ParseLog(folder.Log())), ElementsAre("signature", "request"));
  EXPECT_EQ(folder.ArchiveFiles().size(), 1u);
}

// The disk fills up while the request entry is written: the entry is cut
// back whole, nothing is sent, and the failure is logged after the signature
// base as if the request entry had never begun.
TEST(Pipeline, ADiskFullInTheMiddleOfTheRequestEntryLeavesNoTornEntry) {
  HostFolder folder;
  ScriptedTransport transport = ScriptedTransport::Answering(200, "OK", TaxpayerAnswer());
  TestCommunicator communicator;
  communicator.SetHttpTransport(transport);
  const SimulatorUser& user = DefaultSimulatorUser();
  const std::string document(20'000, 'x');  // the request entry is larger than what fits
  std::optional<std::string> result;
  {
    // Room for the signature base and the failure entry, not for the request.
    const ScopedFileSizeLimit diskFull(2'000);
    // The size limit object is destroyed at the closing brace, so the checks below read and write
    // without the limit.
    result = communicator.ManageInvoiceOperation(
        UniqueRequestId(), user.login, user.password, user.taxNumber, user.signKey, user.exchangeKey,
        "token", std::vector<std::optional<std::string>>{"CREATE"},
        std::vector<std::optional<std::string>>{document}, std::nullopt);
  }
  EXPECT_FALSE(result.has_value());
  EXPECT_EQ(transport.Posts(), 0);
  const std::vector<LogEntry> entries = ParseLog(folder.Log());
  ASSERT_THAT(Kinds(entries), ElementsAre("signature", "failure")) << folder.Log();
  // The failure entry carries the system's error text for the refused write.
  EXPECT_THAT(entries[1].text, HasSubstr("File too large"));
  // The log still ends with a full line, so the partial request entry was removed back to where it
  // began.
  EXPECT_THAT(folder.Log(), ::testing::EndsWith("\r\n"));
  ASSERT_TRUE(LastFailure().has_value());
  // The thread's last failure names the log file that could not be written.
  EXPECT_THAT(*LastFailure(), HasSubstr(folder.LogPath().string()));
}

TEST(Pipeline, AnAnswerThatCannotBeWrittenAgainIsAnOperationFailure) {
  HostFolder folder;
  const SimulatorUser& user = DefaultSimulatorUser();
  // A token whose plaintext holds a character XML does not allow.
  const std::string encoded = Base64(AesEcbEncrypt(user.exchangeKey, std::string("tok\x01" "en")));
  ScriptedTransport transport = ScriptedTransport::Answering(200, "OK", TokenExchangeAnswer(encoded));
  TestCommunicator communicator;
  communicator.SetHttpTransport(transport);

  EXPECT_FALSE(communicator
                   .TokenExchangeOperation(UniqueRequestId(), user.login, user.password, user.taxNumber,
                                           user.signKey, user.exchangeKey, std::nullopt)
                   .has_value());
  // The answer is received and logged in full; the failure comes only after the response entry,
  // when the decrypted token has to be written into the result.
  EXPECT_THAT(Kinds(ParseLog(folder.Log())),
              ElementsAre("signature", "request", "status", "length", "response", "failure"));
}

}  // namespace
}  // namespace kelvo::test
