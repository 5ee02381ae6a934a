/*
 * Exercises the communicator's log and response archive. Log entries are appended with CRLF
 * endings under an exclusive file lock with a bounded wait, and can be echoed to stdout. An answer
 * records its status code, length, archive file and response in that order, each reading the local
 * clock anew. Failures raise LogWriteError naming the path and cause, or become the thread's last
 * failure. The time stamps and archive names are checked against an injected clock, and concurrent
 * threads and processes are checked for whole, untorn entries.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "CommunicatorTestSupport.h"
#include "communication/LogFile.h"
#include "communication/OperationFailure.h"
#include "communication/TimeStampText.h"
#include "platform/FileLock.h"
#include "support/FileSizeLimit.h"

namespace kelvo::test {
namespace {

using api::xml::DateTime;
using api::xml::DateTimeKind;
using Communication::Common::kArchiveTimeStampFormat;
using Communication::Common::kLogTimeStampFormat;
using Communication::Common::LogWriteError;
using std::chrono::milliseconds;
using Settings = ConfigurationEntries;

// 9'999'999 ticks is the last tick before the next second, so rounding instead of cutting off
// would roll the stamps over to 09:05:04.
const DateTime kFixedLocal = DateTime::FromParts(2020, 7, 1, 9, 5, 3, 9'999'999, DateTimeKind::Local);
const std::string kFixedLogStamp = "2020.07.01 09:05:03:9999";
const std::string kFixedArchiveStamp = "2020_07_01_09_05_03_9999";

// A CRLF body with non-ASCII text shows that the response is logged and archived byte for byte.
const std::string kBody =
    "<QueryTaxpayerResponse xmlns=\"http://schemas.nav.gov.hu/OSA/3.0/api\">\r\n"
    "  <result>OK árvíztűrő</result>\r\n</QueryTaxpayerResponse>";

// Masks off the file type, leaving permission, setuid, setgid and sticky bits for comparison with
// octal modes.
mode_t ModeOf(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// The message of the LogWriteError that call raises, or nothing.
template <typename Call>
std::optional<std::string> WriteFailure(Call call) {
  try {
    call();
    return std::nullopt;
  } catch (const LogWriteError& error) {
    return std::string(error.what());
  }
}

// Each entry gets exactly one CRLF appended. Line breaks inside it stay as given, and an empty
// entry leaves a bare CRLF.
TEST(LogFile, EntriesAreAppendedWithCrLfAndExistingContentKept) {
  const CommunicatorFolder folder;
  WriteFile(folder.LogPath(), "earlier entry\r\n");
  const TestCommunicator communicator;
  communicator.Logger("first", communicator.Loggerpath(), false);
  communicator.Logger("multi\r\nline\nentry é", communicator.Loggerpath(), false);
  communicator.Logger("", communicator.Loggerpath(), false);
  EXPECT_EQ(folder.Log(), "earlier entry\r\nfirst\r\nmulti\r\nline\nentry é\r\n\r\n");
}

// The path argument, not the configured log path, decides where the entry goes, and writing an
// entry never creates an archive file.
TEST(LogFile, MissingFileIsCreatedOnlyWhereThePathSays) {
  const CommunicatorFolder folder;
  const TestCommunicator communicator;
  const std::filesystem::path other = folder.Path() / "other.log";
  communicator.Logger("entry", other.string(), false);
  EXPECT_EQ(ReadFile(other), "entry\r\n");
  EXPECT_FALSE(std::filesystem::exists(folder.LogPath()));
  EXPECT_TRUE(folder.ArchiveFiles().empty());
}

// The echo adds "\n" rather than CRLF and leaves line breaks inside the entry untouched. The file
// still gets every entry.
TEST(LogFile, ConsoleEchoFollowsTheFlag) {
  const CommunicatorFolder folder;
  const TestCommunicator communicator;
  testing::internal::CaptureStdout();
  communicator.Logger("shown\r\ntwice", communicator.Loggerpath(), true);
  communicator.Logger("not shown", communicator.Loggerpath(), false);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "shown\r\ntwice\n");
  EXPECT_EQ(folder.Log(), "shown\r\ntwice\r\nnot shown\r\n");
}

TEST(LogFile, TimeStampsHaveTheirFixedFormsInLocalTime) {
  const CommunicatorFolder folder;
  TestCommunicator communicator;
  EXPECT_TRUE(std::regex_match(communicator.GetLogTimeStamp(kLogTimeStampFormat),
                               std::regex(R"(\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2}:\d{4})")));
  EXPECT_TRUE(std::regex_match(communicator.GetLogTimeStamp(kArchiveTimeStampFormat),
                               std::regex(R"(\d{4}_\d{2}_\d{2}_\d{2}_\d{2}_\d{2}_\d{4})")));
  {
    // The clock is read in local time: under +14 the date is ahead of UTC's.
    const ScopedTimeZone zone("<+14>-14");
    const DateTime utcNow = DateTime::UtcNow();
    const std::string stamp = communicator.GetLogTimeStamp("yyyy.MM.dd HH");
    // Under a fixed +14 zone the local stamp must equal UTC plus 14 hours, which shows the clock
    // is read in local time rather than UTC.
    const DateTime expected(utcNow.Ticks() + 14 * DateTime::TicksPerHour, DateTimeKind::Local);
    EXPECT_EQ(stamp, Communication::Common::FormatTimeStamp(expected, "yyyy.MM.dd HH"));
  }
  // Four digits of the fraction, cut off, never rounded into the next second.
  communicator.SetLocalClock([] { return kFixedLocal; });
  EXPECT_EQ(communicator.GetLogTimeStamp(kLogTimeStampFormat), kFixedLogStamp);
  EXPECT_EQ(communicator.GetLogTimeStamp(kArchiveTimeStampFormat), kFixedArchiveStamp);
  communicator.SetLocalClock(
      [] { return DateTime::FromParts(987, 1, 2, 3, 4, 5, 6'000, DateTimeKind::Local); });
  // Years below 1000 are zero-padded to four digits. 6'000 ticks is 0006000 as a seven-digit
  // fraction, whose first four digits are 0006.
  EXPECT_EQ(communicator.GetLogTimeStamp(kLogTimeStampFormat), "0987.01.02 03:04:05:0006");
}

TEST(ResponseArchive, AnAnswerGivesStatusLengthArchiveAndResponseInThisOrder) {
  // showInConsole is set, so every log entry is also echoed.
  const CommunicatorFolder folder(Settings{{"showInConsole", "true"}});
  TestCommunicator communicator;
  communicator.SetLocalClock([] { return kFixedLocal; });
  testing::internal::CaptureStdout();
  communicator.ProcessStatusCodeForLogger(500, "Internal Server Error", 123, kBody);
  communicator.ProcessStatusCodeForLogger(200, "OK", -1, "<a/>");
  const std::string console = testing::internal::GetCapturedStdout();

  const std::string ts = kFixedLogStamp;
  // Status and length entries have a space after the stamp. The response entry is the stamp
  // followed directly by the body. A length of -1 is logged as given.
  EXPECT_EQ(folder.Log(), ts + " Status code:Internal Server Error\r\n" +  //
                              ts + " Response length: 123\r\n" +              //
                              ts + kBody + "\r\n" +                            //
                              ts + " Status code:OK\r\n" +                     //
                              ts + " Response length: -1\r\n" +                //
                              ts + "<a/>\r\n");
  // The archive file is never echoed; the response entry is.
  EXPECT_EQ(console, ts + " Status code:Internal Server Error\n" + ts + " Response length: 123\n" +
                         ts + kBody + "\n" + ts + " Status code:OK\n" + ts +
                         " Response length: -1\n" + ts + "<a/>\n");
  // Both answers within one ten-thousandth of a second: one file, appended.
  const auto files = folder.ArchiveFiles();
  // Both answers produce the same archive stamp, so they share a file name, and the second
  // response is appended to the first, each ended with CRLF.
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename().string(), kFixedArchiveStamp + "_response.xml");
  EXPECT_EQ(ReadFile(files[0]), kBody + "\r\n<a/>\r\n");
}

TEST(ResponseArchive, EachTickOfTheClockGetsItsOwnFile) {
  const CommunicatorFolder folder;
  TestCommunicator communicator;
  // Each clock reading adds 1'000 ticks. The first answer reads at -4000, -3000, -2000 and -1000,
  // so its archive stamp comes from 9'997'999 and gives 9997. The second answer reads from 0 to
  // +3000, so its archive stamp comes from 10'001'999 and rolls over to second 04 with fraction
  // 0001.
  int64_t tick = kFixedLocal.Ticks() - 5'000;
  communicator.SetLocalClock([&tick] {
    tick += 1'000;  // a tenth of a ten-thousandth per reading
    return DateTime(tick, DateTimeKind::Local);
  });
  communicator.ProcessStatusCodeForLogger(200, "OK", 4, "<a/>");
  communicator.ProcessStatusCodeForLogger(200, "OK", 4, "<b/>");
  const auto files = folder.ArchiveFiles();
  ASSERT_EQ(files.size(), 2u);
  // Every record reads the clock anew: status, length, archive, response.
  EXPECT_EQ(files[0].filename().string(), "2020_07_01_09_05_03_9997_response.xml");
  EXPECT_EQ(files[1].filename().string(), "2020_07_01_09_05_04_0001_response.xml");
  EXPECT_EQ(ReadFile(files[0]), "<a/>\r\n");
  EXPECT_EQ(ReadFile(files[1]), "<b/>\r\n");
  // The real clock gives names of the same form, and log lines with stamps.
  communicator.SetLocalClock(&DateTime::Now);
  communicator.ProcessStatusCodeForLogger(200, "OK", 4, "<c/>");
  EXPECT_EQ(folder.ArchiveFiles().size(), 3u);
  const std::vector<std::string> lines = SplitCrLf(folder.Log());
  ASSERT_EQ(lines.size(), 9u);
  const std::regex stamp(R"(\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2}:\d{4})");
  EXPECT_TRUE(std::regex_match(lines[6], std::regex(R"(.{24} Status code:OK)")));
  EXPECT_TRUE(std::regex_match(lines[6].substr(0, 24), stamp));
  EXPECT_TRUE(std::regex_match(lines[7], std::regex(R"(.{24} Response length: 4)")));
  EXPECT_EQ(lines[8].substr(24), "<c/>");
}

TEST(ResponseArchive, XmlPathWithoutSeparatorPutsFilesBesideTheFolder) {
  const WorkingFolder dir;
  std::filesystem::create_directory(dir / "xml");
  dir.WriteConfiguration({{"loggerPath", (dir / "log.txt").string()},
                          {"xmlPath", (dir / "xml").string()},
                          {"cipherMode", "ECB"}});
  TestCommunicator communicator;
  communicator.SetLocalClock([] { return kFixedLocal; });
  communicator.ProcessStatusCodeForLogger(200, "OK", 4, "<a/>");
  // The stamp is appended to the xmlPath text with no separator added, so the file lands beside
  // the folder as "xml<stamp>_response.xml".
  EXPECT_EQ(ReadFile(dir / ("xml" + kFixedArchiveStamp + "_response.xml")), "<a/>\r\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir / "xml"));
}

// The answer has been received: an archive file that cannot be written is
// reported in an entry of its own, naming the file and the cause, and the
// response entry follows all the same.
TEST(ResponseArchive, AnArchiveThatCannotBeWrittenIsReportedAndTheRecordsGoOn) {
  struct Case {
    std::string name;
    std::string xmlFolder;  // relative to the working folder
    std::string cause;
  };
  for (const Case& c : {Case{"missing folder", "missing", "No such file or directory"},
                        Case{"folder that is a file", "plain-file", "Not a directory"}}) {
    SCOPED_TRACE(c.name);
    const WorkingFolder dir;
    WriteFile(dir / "plain-file", "not a folder");
    dir.WriteConfiguration({{"loggerPath", (dir / "log.txt").string()},
                            {"xmlPath", (dir / c.xmlFolder / "").string()},
                            {"cipherMode", "ECB"}});
    TestCommunicator communicator;
    communicator.SetLocalClock([] { return kFixedLocal; });
    EXPECT_NO_THROW(communicator.ProcessStatusCodeForLogger(200, "OK", 4, "<a/>"));
    const std::vector<std::string> lines = SplitCrLf(ReadFile(dir / "log.txt"));
    // The failure notice is the third line, between the length entry and the response entry, and
    // it has no space after the stamp.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], kFixedLogStamp + " Status code:OK");
    EXPECT_EQ(lines[1], kFixedLogStamp + " Response length: 4");
    EXPECT_THAT(lines[2], testing::StartsWith(kFixedLogStamp + "The answer is kept, but its archive file"));
    EXPECT_THAT(lines[2], testing::HasSubstr(
                              (dir / c.xmlFolder / (kFixedArchiveStamp + "_response.xml")).string()));
    EXPECT_THAT(lines[2], testing::HasSubstr(c.cause));
    EXPECT_EQ(lines[3], kFixedLogStamp + "<a/>");
  }
}

// A log that cannot be written does not stop the archive; a log locked past
// the wait is given up for the rest of the answer once the entry reporting it
// fails too, so that not every record waits for it.
TEST(ResponseArchive, ALogThatCannotBeWrittenLeavesTheArchiveWritten) {
  const CommunicatorFolder folder;
  TestCommunicator communicator;
  const milliseconds wait(300);
  communicator.SetLogLockWait(wait);
  // A holder that keeps the log locked for the whole answer, so that every log write times out.
  const platform::ExclusiveAppendFile holder(folder.LogPath().string(), milliseconds(0));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_NO_THROW(communicator.ProcessStatusCodeForLogger(200, "OK", 4, "<a/>"));
  const auto waited = std::chrono::steady_clock::now() - started;
  // The status entry and its notice wait; the length and response entries
  // and their notices (four more waits) do not.
  EXPECT_LT(waited, 4 * wait);
  ASSERT_EQ(folder.ArchiveFiles().size(), 1u);
  EXPECT_EQ(ReadFile(folder.ArchiveFiles()[0]), "<a/>\r\n");
  // The holder writes nothing, so the log stays empty, while the archive was still written.
  EXPECT_EQ(folder.Log(), "");
}

TEST(LogFile, UnwritablePathsFailNamingThePath) {
  const CommunicatorFolder folder;
  const TestCommunicator communicator;
  const std::filesystem::path fifo = folder.Path() / "fifo";
  // A FIFO would block an ordinary open for writing until a reader appears, so the writer must
  // refuse it outright.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string paths[] = {
      (folder.Path() / "no-such-folder" / "log.txt").string(),  // folder missing
      folder.Path().string(),                                   // a folder
      fifo.string(),                                            // no plain file: refused, not waited on
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    testing::internal::CaptureStdout();
    const auto failure = WriteFailure([&] { communicator.Logger("entry", path, true); });
    // The echo happens only after a successful write, so a failed entry prints nothing.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "echoed although not written";
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->find("'" + path + "'"), std::string::npos) << *failure;
  }
  // An empty path is refused with a message saying so, rather than being treated as a file name.
  const auto empty = WriteFailure([&] { communicator.Logger("entry", "", false); });
  ASSERT_TRUE(empty.has_value());
  EXPECT_NE(empty->find("empty"), std::string::npos) << *empty;
}

TEST(LogFile, BusyFileIsWaitedForABoundedTime) {
  const CommunicatorFolder folder;
  TestCommunicator communicator;
  communicator.SetLogLockWait(milliseconds(150));
  {
    const platform::ExclusiveAppendFile holder(folder.LogPath().string(), milliseconds(0));
    const auto started = std::chrono::steady_clock::now();
    const auto failure =
        WriteFailure([&] { communicator.Logger("entry", communicator.Loggerpath(), false); });
    const auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->find(folder.LogPath().string()), std::string::npos) << *failure;
    EXPECT_NE(failure->find("locked"), std::string::npos) << *failure;
    // The failure comes only after the full configured wait, and the message names the path and
    // says it was locked.
    EXPECT_GE(waited, milliseconds(150));
  }
  // Released: the next entry goes in.
  communicator.Logger("entry", communicator.Loggerpath(), false);
  EXPECT_EQ(folder.Log(), "entry\r\n");
}

TEST(LogFile, WriterGetsInWhenTheHolderLetsGoWithinTheWait) {
  const CommunicatorFolder folder;
  const TestCommunicator communicator;  // default wait, several seconds
  // Holds the lock and writes its own entry before the communicator tries. Another thread releases
  // it after 100 ms, well inside the default wait.
  auto holder = std::make_unique<platform::ExclusiveAppendFile>(folder.LogPath().string(), milliseconds(0));
  holder->AppendEntry("held\r\n");
  std::thread release([&] {
    std::this_thread::sleep_for(milliseconds(100));
    holder.reset();
  });
  communicator.Logger("waited", communicator.Loggerpath(), false);
  release.join();
  // The waiting entry lands after the holder's, so the wait ended in a successful append rather
  // than a failure.
  EXPECT_EQ(folder.Log(), "held\r\nwaited\r\n");
}

TEST(LogFile, LogAndArchiveFilesAreCreatedOwnerOnlyAndExistingFilesKeepTheirMode) {
  const CommunicatorFolder folder;
  TestCommunicator communicator;
  {
    // With the umask cleared, a 0600 result must come from the mode the writer itself asks for,
    // not from the process umask.
    const mode_t previous = ::umask(0);
    communicator.ProcessStatusCodeForLogger(200, "OK", 4, "<a/>");
    ::umask(previous);
  }
  ASSERT_EQ(folder.ArchiveFiles().size(), 1u);
  EXPECT_EQ(ModeOf(folder.LogPath()), 0600u);
  EXPECT_EQ(ModeOf(folder.ArchiveFiles()[0]), 0600u);

  const std::filesystem::path shared = folder.Path() / "shared.log";
  WriteFile(shared, "");
  // An existing file's wider mode is left as it is, so appending never changes permissions.
  ASSERT_EQ(::chmod(shared.c_str(), 0644), 0);
  communicator.Logger("entry", shared.string(), false);
  EXPECT_EQ(ModeOf(shared), 0644u);
}

// A disk that fills up in the middle of an entry: the part that went out is
// cut off again, so the log holds whole entries only and the next entry
// starts on a line of its own.
TEST(LogFile, AnEntryThatDoesNotFitIsCutBackAndTheNextOneIsWhole) {
  const CommunicatorFolder folder;
  const TestCommunicator communicator;
  communicator.Logger("earlier entry", communicator.Loggerpath(), false);
  const std::uintmax_t before = std::filesystem::file_size(folder.LogPath());
  std::optional<std::string> failure;
  {
    // Limits the log's size to 100 bytes past its current length, so a 10'000-byte entry fails
    // partway with "File too large".
    const ScopedFileSizeLimit diskFull(before + 100);
    failure = WriteFailure(
        [&] { communicator.Logger(std::string(10'000, 'x'), communicator.Loggerpath(), false); });
    communicator.Logger("next entry", communicator.Loggerpath(), false);
  }
  ASSERT_TRUE(failure.has_value());
  EXPECT_NE(failure->find(folder.LogPath().string()), std::string::npos) << *failure;
  EXPECT_NE(failure->find("File too large"), std::string::npos) << *failure;
  // The partial write was cut back to the earlier length, so no fragment of x's is left and "next
  // entry" starts on its own line.
  EXPECT_EQ(folder.Log(), "earlier entry\r\nnext entry\r\n");
}

TEST(LogFile, AnOperationFailureIsLoggedAndBecomesTheThreadsLastFailure) {
  const CommunicatorFolder folder;
  TestCommunicator communicator;
  communicator.SetLocalClock([] { return kFixedLocal; });
  // Clears any last failure left on this thread by earlier tests, so the check below sees only
  // this call.
  Communication::Common::ForgetLastFailure();
  communicator.LogOperationFailure("it broke");
  // The failure entry is the stamp followed directly by the message.
  EXPECT_EQ(folder.Log(), kFixedLogStamp + "it broke\r\n");
  EXPECT_EQ(Communication::Common::LastFailure(), "it broke");

  // The thread's last failure is its own.
  std::thread([] { EXPECT_EQ(Communication::Common::LastFailure(), std::nullopt); }).join();

  // A log that cannot be written: the last failure says that too.
  std::filesystem::remove(folder.LogPath());
  // A folder at the log path makes the log write fail.
  std::filesystem::create_directory(folder.LogPath());
  communicator.LogOperationFailure("it broke again");
  const std::optional<std::string> last = Communication::Common::LastFailure();
  ASSERT_TRUE(last.has_value());
  // The last failure keeps the original message and adds the log error, which names the log path.
  EXPECT_THAT(*last, testing::StartsWith("it broke again; this failure could not be written to the log: "));
  EXPECT_THAT(*last, testing::HasSubstr(folder.LogPath().string()));
}

// ---- concurrent writers ----------------------------------------------------

constexpr int kLinesPerEntry = 40;
// 8 threads times 150 entries times 40 lines is enough overlap for interleaving to show.
constexpr int kEntriesPerWriter = 150;

// An entry of kLinesPerEntry lines, long enough (> 4 KiB) that a torn write
// would show: "<writer> <entry> <line>/<lines> " and padding.
std::string Entry(const std::string& writer, int entry) {
  // Each line is about 110 bytes, so 40 lines exceed 4 KiB. Each first line starts with the writer
  // and entry number, which ExpectWholeEntries reads back.
  std::string text;
  for (int line = 0; line < kLinesPerEntry; ++line) {
    if (line > 0) text += "\r\n";
    text += writer + " " + std::to_string(entry) + " " + std::to_string(line) + " " +
            std::string(100, static_cast<char>('a' + line % 26));
  }
  return text;
}

void WriteEntries(const TestCommunicator& communicator, const std::string& writer) {
  for (int entry = 0; entry < kEntriesPerWriter; ++entry) {
    communicator.Logger(Entry(writer, entry), communicator.Loggerpath(), false);
  }
}

// Checks that the log is made of whole entries of the given writers, each
// entry contiguous, every entry of every writer present once.
void ExpectWholeEntries(const std::string& log, const std::vector<std::string>& writers) {
  // Walks the log one entry at a time. It reads the writer and number from an entry's first line,
  // rebuilds the expected text and compares the next 40 lines with it. ASSERT stops at the first
  // torn or truncated entry, because later offsets would be meaningless.
  const std::vector<std::string> lines = SplitCrLf(log);
  std::map<std::string, std::set<int>> seen;
  for (std::size_t i = 0; i < lines.size();) {
    std::istringstream first(lines[i]);
    std::string writer;
    int entry = -1;
    first >> writer >> entry;
    ASSERT_EQ(lines.size() - i >= kLinesPerEntry, true) << "truncated entry at line " << i;
    const std::string expected = Entry(writer, entry);
    std::string actual;
    for (int k = 0; k < kLinesPerEntry; ++k) {
      if (k > 0) actual += "\r\n";
      actual += lines[i + static_cast<std::size_t>(k)];
    }
    ASSERT_EQ(actual, expected) << "entry starting at line " << i << " is torn";
    // A duplicated entry would pass the tear check, so each writer's entry numbers are also kept
    // in a set.
    EXPECT_TRUE(seen[writer].insert(entry).second) << writer << " " << entry << " twice";
    i += kLinesPerEntry;
  }
  for (const std::string& writer : writers) {
    // Also catches lost entries, and writers that wrote nothing at all.
    EXPECT_EQ(seen[writer].size(), static_cast<std::size_t>(kEntriesPerWriter)) << writer;
  }
}

TEST(LogConcurrency, EntriesOfManyThreadsStayWhole) {
  const CommunicatorFolder folder;
  const TestCommunicator communicator;
  std::vector<std::string> writers;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    writers.push_back("thread" + std::to_string(t));
  }
  for (const std::string& writer : writers) {
    // All threads share one communicator and one log file, so whole entries depend on the file
    // lock.
    threads.emplace_back([&communicator, writer] { WriteEntries(communicator, writer); });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  ExpectWholeEntries(folder.Log(), writers);
}

// Runs only as a child process of the test below: writes its entries to the
// log of the configuration in the working folder it inherits.
TEST(LogConcurrencyChild, WriteEntries) {
  const std::optional<std::string> writer = EnvironmentValue("KELVO_TEST_LOG_WRITER");
  // Without the environment variable this is a normal test run, and it skips so that it does not
  // write into a stranger's folder.
  if (!writer) {
    GTEST_SKIP() << "runs only as a child process of LogConcurrency.EntriesOfTwoProcessesStayWhole";
  }
  const TestCommunicator communicator;
  WriteEntries(communicator, *writer);
}

TEST(LogConcurrency, EntriesOfTwoProcessesStayWhole) {
  const CommunicatorFolder folder;
  const TestCommunicator communicator;
  std::vector<std::string> writers = {"process1", "process2", "parent1", "parent2"};
  // Starts at -1, so a child that never reported an exit status fails the checks below.
  std::vector<int> status(2, -1);
  std::vector<std::thread> threads;
  for (int p = 0; p < 2; ++p) {
    threads.emplace_back([&status, &writers, p] {
      // Each child runs the test binary with its own writer name and inherits the working folder,
      // so it writes to the same log.
      status[static_cast<std::size_t>(p)] = RunTestBinary(
          "LogConcurrencyChild.WriteEntries", {{"KELVO_TEST_LOG_WRITER", writers[static_cast<std::size_t>(p)]}});
    });
  }
  for (int t = 2; t < 4; ++t) {
    // Two in-process threads write at the same time, so the lock must order writers across
    // processes as well as threads.
    threads.emplace_back([&communicator, &writers, t] { WriteEntries(communicator, writers[static_cast<std::size_t>(t)]); });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(status[0], 0);
  EXPECT_EQ(status[1], 0);
  ExpectWholeEntries(folder.Log(), writers);
}

}  // namespace
}  // namespace kelvo::test
