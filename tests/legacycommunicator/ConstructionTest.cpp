// Constructing the legacy communicator: the required keys, the request
// version read as a number from the configuration, and showInConsole, which
// it does not read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "api/xml/MessageReader.h"
#include "communication/ConfigurationFile.h"
#include "communication/legacy/RequestVersion.h"
#include "legacycommunicator/LegacyTestSupport.h"

namespace kelvo::test {
namespace {

using ::testing::HasSubstr;

// `text` is written to the configuration, `number` is what ReadRequestVersionNumber must return,
// and `sent` is the requestVersion the header must carry.
struct VersionText {
  std::string text;
  std::int32_t number;
  std::string sent;  // the header's requestVersion
};

std::ostream& operator<<(std::ostream& out, const VersionText& v) { return out << "'" << v.text << "'"; }

class RequestVersionSetting : public ::testing::TestWithParam<VersionText> {};

// A 500 general-error answer still yields a result value, so the request body can be inspected.
// Only the number 10 selects "1.0". For example, "1.0.0" reads as 100 and is sent as "1.1".
TEST_P(RequestVersionSetting, IsReadAsANumberAndSelects10OnlyFor10) {
  const VersionText& v = GetParam();
  EXPECT_EQ(Communication::ReadRequestVersionNumber(v.text), v.number);
  LegacyHostFolder folder(SettingChanges{{"requestVersion", v.text}});
  ScriptedTransport transport = ScriptedTransport::Answering(500, "Internal Server Error", LegacyGeneralErrorAnswer("X"));
  TestLegacyCommunicator communicator;
  communicator.SetHttpTransport(transport);
  const SimulatorUser& user = DefaultSimulatorUser();
  ConsoleCapture echo;
  ASSERT_TRUE(communicator
                  .TokenExchangeOperation(UniqueRequestId(), user.login, user.password, user.taxNumber, user.signKey,
                                          user.exchangeKey, std::nullopt)
                  .has_value());
  const auto request = api::xml::ReadMessage<api::v1::TokenExchangeRequest>(transport.LastRequest().body);
  EXPECT_EQ(api::xml::XmlText(request->header->requestVersion), v.sent);
}

// Surrounding whitespace and a single plus sign are accepted (" 1.0\t" and "+1.0" give 10).
// "+-1.0", "1 .0" and the overflowing "99999999999" all read as 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, RequestVersionSetting,
    ::testing::Values(VersionText{"1.0", 10, "1.0"}, VersionText{"1.1", 11, "1.1"}, VersionText{"2.0", 20, "1.1"},
                      VersionText{"abc", 0, "1.1"}, VersionText{"", 0, "1.1"}, VersionText{" 1.0\t", 10, "1.0"},
                      VersionText{"+1.0", 10, "1.0"}, VersionText{"10", 10, "1.0"}, VersionText{"1.0.0", 100, "1.1"},
                      VersionText{"-1.0", -10, "1.1"}, VersionText{"+-1.0", 0, "1.1"}, VersionText{"1 .0", 0, "1.1"},
                      VersionText{"99999999999", 0, "1.1"}));

class RequiredKey : public ::testing::TestWithParam<std::string> {};

// Construction throws ConfigurationError naming the missing key. The log file is checked
// afterwards and must not exist, so the failure happens before anything is logged.
TEST_P(RequiredKey, MissingFailsConstructionNamingTheKey) {
  LegacyHostFolder folder(SettingChanges{{GetParam(), std::nullopt}});
  try {
    TestLegacyCommunicator communicator;
    FAIL() << "constructed without " << GetParam();
  } catch (const Communication::Common::ConfigurationError& error) {
    EXPECT_THAT(error.what(), HasSubstr(GetParam()));
  }
  EXPECT_FALSE(folder.LogExists());
}

INSTANTIATE_TEST_SUITE_P(Keys, RequiredKey,
                         ::testing::Values("loggerPath", "xmlPath", "cipherMode", "requestVersion"));

// WorkingFolder provides no configuration file at all.
TEST(LegacyConstruction, AMissingConfigurationFileFails) {
  WorkingFolder folder;
  EXPECT_THROW(TestLegacyCommunicator(), Communication::Common::ConfigurationError);
}

// An unparsable value such as "maybe" passes construction, because the key is never read.
TEST(LegacyConstruction, ShowInConsoleIsNotReadEvenWhenItIsNoBoolean) {
  LegacyHostFolder folder(SettingChanges{{"showInConsole", "maybe"}});
  EXPECT_NO_THROW(TestLegacyCommunicator());
}

}  // namespace
}  // namespace kelvo::test
