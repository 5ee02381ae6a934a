/*
 * Tests how constructing a communicator reads the configuration file of its working folder: the
 * required keys, the optional showInConsole boolean, other encodings, malformed or unusable files,
 * duplicates and unrelated content. Each test first builds a ConfigurationFolder, which writes the
 * file or leaves it absent, then constructs a TestCommunicator and checks its accessors or the
 * error it throws. ConstructionFailure turns a ConfigurationError into its message, so
 * table-driven cases can check the text. kRequired, With and Without compose the settings for each
 * case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "CommunicatorTestSupport.h"
#include "communication/ConfigurationFile.h"
#include "communication/ServicePointManagerSetter.h"

namespace kelvo::test {
namespace {

using Communication::Common::ConfigurationError;
using Communication::Common::MissingSettingError;
using Settings = ConfigurationEntries;

// The baseline every passing case starts from; tests drop keys with Without or add them with With.
const Settings kRequired = {
    {"loggerPath", "/var/log/kelvo/log.txt"},
    {"xmlPath", "/var/log/kelvo/xml/"},
    {"cipherMode", "ECB"},
};

// Appends rather than replaces, so adding a key already present lists it twice. A value of nothing
// produces an entry without a value attribute, as the showInConsole test below relies on.
Settings With(Settings settings, const std::string& key, std::optional<std::string> value) {
  settings.emplace_back(key, std::move(value));
  return settings;
}

// Removes every entry with that key. Calling With on the result therefore replaces a value, which
// is how EveryConstructionReadsTheFileAnew switches cipherMode.
Settings Without(Settings settings, const std::string& key) {
  std::erase_if(settings, [&](const auto& entry) { return entry.first == key; });
  return settings;
}

// A working folder whose configuration file has the given text.
class ConfigurationFolder : public WorkingFolder {
 public:
  // Nothing writes no file at all, for the missing-file case.
  explicit ConfigurationFolder(const std::optional<std::string>& configuration) {
    if (configuration) {
      WriteFile(ConfigurationPath(), *configuration);
    }
  }
};

// The message of the ConfigurationError that constructing a communicator
// raises, or nothing when construction succeeds.
std::optional<std::string> ConstructionFailure() {
  // The communicator is discarded at once because only the outcome of its constructor matters.
  // Exceptions other than ConfigurationError propagate and fail the test.
  try {
    TestCommunicator communicator;
    return std::nullopt;
  } catch (const ConfigurationError& error) {
    return std::string(error.what());
  }
}

TEST(Configuration, ConstructionReadsTheSettingsOfTheWorkingFolder) {
  const ConfigurationFolder folder(ConfigurationText(
      With(With(kRequired, "osaUri", "https://api-test.example/invoiceService/v3/"),
           "softwareName", "Számlázó & Co <1>")));
  // Checks that the ampersand and angle brackets were escaped in the written file. This way the
  // later equality proves that the reader resolved the entity references.
  ASSERT_NE(ReadFile(folder.ConfigurationPath()).find("\"Számlázó &amp; Co &lt;1&gt;\""), std::string::npos);
  const TestCommunicator communicator;
  EXPECT_EQ(communicator.Loggerpath(), "/var/log/kelvo/log.txt");
  EXPECT_EQ(communicator.Xmlpath(), "/var/log/kelvo/xml/");
  EXPECT_EQ(communicator.CipherMode(), "ECB");
  EXPECT_FALSE(communicator.ShowInConsole());
  // The whole section, in file order, entity references resolved.
  const auto& entries = communicator.Settings().Entries();
  // Five entries: the three required ones, then osaUri and softwareName in the order With appended
  // them, so osaUri sits at index 3.
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].first, "loggerPath");
  EXPECT_EQ(entries[3].second, "https://api-test.example/invoiceService/v3/");
  EXPECT_EQ(communicator.Settings()["softwareName"], "Számlázó & Co <1>");
  EXPECT_TRUE(Communication::ServicePointManagerSetter::Applied());
}

// Files saved by other editors: UTF-16 with its byte-order mark, or an 8-bit
// encoding that the declaration names.
TEST(Configuration, FilesInUtf16OrADeclaredEncodingReadTheSame) {
  // "Számlázó" with its accented letters as one byte or unit each, which
  // UTF-16 and ISO-8859-2 share (U+00E1, U+00F3).
  std::string latin = ConfigurationText(With(kRequired, "softwareName", "Sz#ml#z%"));
  std::replace(latin.begin(), latin.end(), '#', '\xE1');
  std::replace(latin.begin(), latin.end(), '%', '\xF3');
  // FF FE is the little-endian byte-order mark. Each following byte plus a zero byte forms one
  // UTF-16LE unit, which is correct here because every character in the text is below U+0100.
  std::string utf16 = "\xFF\xFE";
  for (char c : latin) {
    utf16 += c;
    utf16 += '\0';
  }
  // Swaps the declaration written by ConfigurationText for one that names ISO-8859-2, keeping the
  // body from the root element onward.
  const std::string latin2 = "<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>" + latin.substr(latin.find("<configuration"));
  for (const std::string& text : {utf16, latin2}) {
    const ConfigurationFolder folder(text);
    const TestCommunicator communicator;
    // Both files must decode to the same UTF-8 text: á is C3 A1 and ó is C3 B3.
    EXPECT_EQ(communicator.Settings()["softwareName"], "Sz\xC3\xA1ml\xC3\xA1z\xC3\xB3");
  }
}

TEST(Configuration, ShowInConsoleIsAnOptionalBoolean) {
  struct Case {
    std::optional<std::string> value;  // nothing: no showInConsole key
    std::optional<bool> expected;      // nothing: construction fails
  };
  // Only true or false are accepted, in any letter case and with surrounding whitespace trimmed.
  // Empty values, digits, "yes" and values with extra words are refused, and the error must name
  // the key.
  const Case cases[] = {
      {std::nullopt, false}, {"true", true},  {"TRUE", true}, {"True", true},
      {" false ", false},    {"\tFaLsE\r\n", false},          {"false", false},
      {"", std::nullopt},    {"yes", std::nullopt},           {"1", std::nullopt},
      {"0", std::nullopt},   {"true false", std::nullopt},    {"truex", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? "showInConsole \"" + *c.value + "\"" : "no showInConsole");
    const ConfigurationFolder folder(ConfigurationText(
        c.value ? With(kRequired, "showInConsole", *c.value) : kRequired));
    if (c.expected) {
      EXPECT_EQ(TestCommunicator().ShowInConsole(), *c.expected);
    } else {
      const std::optional<std::string> failure = ConstructionFailure();
      ASSERT_TRUE(failure.has_value());
      EXPECT_NE(failure->find("showInConsole"), std::string::npos) << *failure;
    }
  }
}

TEST(Configuration, ShowInConsoleWithoutValueAttributeIsEmptyAndFails) {
  // An entry without a value attribute is read as empty, so it fails just like the "" case.
  const ConfigurationFolder folder(ConfigurationText(With(kRequired, "showInConsole", std::nullopt)));
  const std::optional<std::string> failure = ConstructionFailure();
  ASSERT_TRUE(failure.has_value());
  EXPECT_NE(failure->find("showInConsole"), std::string::npos) << *failure;
}

TEST(Configuration, EachRequiredKeyIsNamedWhenMissing) {
  for (const std::string key : {"loggerPath", "xmlPath", "cipherMode"}) {
    SCOPED_TRACE(key);
    const ConfigurationFolder folder(ConfigurationText(Without(kRequired, key)));
    try {
      TestCommunicator communicator;
      ADD_FAILURE() << "construction succeeded";
    } catch (const MissingSettingError& error) {
      EXPECT_NE(std::string(error.what()).find("'" + key + "'"), std::string::npos) << error.what();
    }
  }
}

// Construction collects every missing required key before it throws. xmlPath is present here, so
// the message must not name it.
TEST(Configuration, AllMissingRequiredKeysAreNamedAtOnce) {
  const ConfigurationFolder folder(ConfigurationText(Without(Without(kRequired, "loggerPath"), "cipherMode")));
  try {
    TestCommunicator communicator;
    ADD_FAILURE() << "construction succeeded";
  } catch (const MissingSettingError& error) {
    EXPECT_NE(std::string(error.what()).find("'loggerPath'"), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find("'cipherMode'"), std::string::npos) << error.what();
    EXPECT_EQ(std::string(error.what()).find("'xmlPath'"), std::string::npos) << error.what();
  }
}

TEST(Configuration, RequiredKeysMayBeEmpty) {
  // Only presence is required; an empty log path fails when the log is written.
  const ConfigurationFolder folder(
      ConfigurationText({{"loggerPath", ""}, {"xmlPath", ""}, {"cipherMode", ""}}));
  const TestCommunicator communicator;
  EXPECT_EQ(communicator.Loggerpath(), "");
}

TEST(Configuration, MissingOrUnusableFilesAreNamed) {
  struct Case {
    const char* name;
    std::optional<std::string> text;  // nothing: no file at all
  };
  // Every case must fail with a message naming the configuration file. In the entity-expansion
  // case, c would expand to only 1000 characters (10 × 10 × 10), yet the case must still fail.
  const Case cases[] = {
      {"missing file", std::nullopt},
      {"empty file", ""},
      {"not XML", "loggerPath=/tmp/log.txt\n"},
      {"unclosed element", "<configuration><appSettings><add key=\"loggerPath\" value=\"x\"/>"},
      {"two roots", "<configuration/><configuration/>"},
      {"entry without key", "<configuration><appSettings><add value=\"x\"/></appSettings></configuration>"},
      {"external entity",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE configuration [<!ENTITY path SYSTEM \"file:///etc/passwd\">]>\n"
       "<configuration><appSettings><add key=\"loggerPath\" value=\"&path;\"/>"
       "<add key=\"xmlPath\" value=\"x\"/><add key=\"cipherMode\" value=\"ECB\"/>"
       "</appSettings></configuration>"},
      {"entity expansion",
       "<!DOCTYPE c [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
       "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
       "<configuration><appSettings><add key=\"loggerPath\" value=\"&c;\"/>"
       "<add key=\"xmlPath\" value=\"x\"/><add key=\"cipherMode\" value=\"ECB\"/>"
       "</appSettings></configuration>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ConfigurationFolder folder(c.text);
    const std::optional<std::string> failure = ConstructionFailure();
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->find("Kelvo.Communication.dll.config"), std::string::npos) << *failure;
    // The message must not carry any text from the file that the external entity refers to.
    EXPECT_EQ(failure->find("root:"), std::string::npos) << "file content leaked: " << *failure;
  }
}

TEST(Configuration, OtherDocumentsHoldNoSettings) {
  // A root other than configuration, or settings outside appSettings, are not
  // the settings section: the first required key is missing.
  const std::string texts[] = {
      "<settings><appSettings><add key=\"loggerPath\" value=\"x\"/></appSettings></settings>",
      "<configuration><add key=\"loggerPath\" value=\"x\"/></configuration>",
      "<configuration xmlns=\"urn:other\"><appSettings><add key=\"loggerPath\" value=\"x\"/>"
      "</appSettings></configuration>",
  };
  // The third text uses the right element names in another namespace, so a match needs the
  // namespace as well as the local name.
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const ConfigurationFolder folder(text);
    const std::optional<std::string> failure = ConstructionFailure();
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->find("'loggerPath'"), std::string::npos) << *failure;
  }
}

TEST(Configuration, OtherContentIsIgnoredAndTheLastListingOfAKeyWins) {
  // The file mixes CRLF line ends, a comment, an unrelated startup element, a commented-out entry
  // and an unknown attribute, all of which must be skipped.
  const ConfigurationFolder folder(
      "<?xml version=\"1.0\"?>\r\n<!-- deployment -->\r\n<configuration>\r\n"
      "  <startup><supportedRuntime version=\"v4.0\"/></startup>\r\n"
      "  <appSettings>\r\n"
      "    <add key=\"loggerPath\" value=\"/first\"/>\r\n"
      "    <!-- <add key=\"xmlPath\" value=\"/commented\"/> -->\r\n"
      "    <add key=\"xmlPath\" value=\"/xml/\" extra=\"ignored\"/>\r\n"
      "    <add key=\"cipherMode\" value=\"ECB\"/>\r\n"
      "    <add key=\"loggerPath\" value=\"/second\"/>\r\n"
      "    <add key=\"LoggerPath\" value=\"/other-key\"/>\r\n"
      "  </appSettings>\r\n</configuration>\r\n");
  const TestCommunicator communicator;
  // loggerPath is listed twice, and the later value, /second, wins.
  EXPECT_EQ(communicator.Loggerpath(), "/second");
  EXPECT_EQ(communicator.Xmlpath(), "/xml/");
  // Keys are matched exactly; a duplicate keeps the place of its first listing.
  ASSERT_EQ(communicator.Settings().Size(), 4u);
  // Four distinct keys remain: loggerPath, xmlPath, cipherMode and LoggerPath. The duplicate keeps
  // its first position even though its value comes from the later listing.
  EXPECT_EQ(communicator.Settings().Entries()[0].first, "loggerPath");
  EXPECT_EQ(communicator.Settings()["LoggerPath"], "/other-key");
}

TEST(Configuration, LookupOfAMissingKeyNamesIt) {
  const ConfigurationFolder folder(ConfigurationText(kRequired));
  const TestCommunicator communicator;
  // Contains and Find report a missing key without throwing; only operator[] throws a
  // MissingSettingError that names it.
  EXPECT_FALSE(communicator.Settings().Contains("operationManageAnnulment"));
  EXPECT_EQ(communicator.Settings().Find("operationManageAnnulment"), std::nullopt);
  try {
    (void)communicator.Settings()["operationManageAnnulment"];
    FAIL() << "no error";
  } catch (const MissingSettingError& error) {
    EXPECT_NE(std::string(error.what()).find("'operationManageAnnulment'"), std::string::npos);
  }
}

TEST(Configuration, EveryConstructionReadsTheFileAnew) {
  const ConfigurationFolder folder(ConfigurationText(kRequired));
  const TestCommunicator first;
  // The file is rewritten between the two constructions. The second communicator sees CBC while
  // the first keeps ECB, so settings are read per construction and not cached.
  folder.WriteConfiguration(With(Without(kRequired, "cipherMode"), "cipherMode", "CBC"));
  const TestCommunicator second;
  EXPECT_EQ(first.CipherMode(), "ECB");
  EXPECT_EQ(second.CipherMode(), "CBC");
}

TEST(Configuration, AFailedConstructionWritesNoLog) {
  const ConfigurationFolder folder(ConfigurationText(
      {{"loggerPath", "log.txt"}, {"xmlPath", "xml/"}, {"cipherMode", "ECB"}, {"showInConsole", "maybe"}}));
  EXPECT_TRUE(ConstructionFailure().has_value());
  EXPECT_FALSE(std::filesystem::exists(folder.Path() / "log.txt"));
}

}  // namespace
}  // namespace kelvo::test
