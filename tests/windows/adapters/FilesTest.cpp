// The log lock, the trace files and the time zone on Windows.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/FileLock.h"
#include "platform/TraceFile.h"
#include "support/TestPaths.h"
#include "windows/adapters/WineDetection.h"

namespace kelvo::platform {
namespace {

using namespace std::chrono_literals;
using test::ReadFile;
using test::TempDir;

TEST(WindowsFileLock, EntriesOfConcurrentWritersStayWhole) {
  TempDir folder;
  const std::string path = (folder / "log.txt").string();
  const std::string entry = std::string(5000, 'x') + "\n";
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    // Each thread captures path and entry by reference; they stay alive because every thread is
    // joined before the test returns.
    writers.emplace_back([&] {
      for (int i = 0; i < 25; ++i) AppendEntryExclusively(path, std::vector<std::string_view>{entry}, 5000ms);
    });
  }
  for (auto& writer : writers) writer.join();
  const std::string content = ReadFile(path);
  // 4 writers × 25 entries × 5001 bytes gives 500100 bytes, so no entry was lost or written twice.
  ASSERT_EQ(content.size(), 100 * entry.size());
  // Only 'x' and newline may appear.
  EXPECT_EQ(content.find_first_not_of(entry.substr(0, 1) + "\n"), std::string::npos);
  // Every 5001st byte must be the newline ending an entry; a write split by another writer would
  // shift these positions even when the total size matches.
  for (std::size_t at = 0; at < content.size(); at += entry.size()) ASSERT_EQ(content[at + entry.size() - 1], '\n');
}

TEST(WindowsFileLock, AHeldLockIsWaitedForWithinItsBoundAndReadersAreNotHeldUp) {
  TempDir folder;
  const std::string path = (folder / "log.txt").string();
  // The holder keeps the lock for the rest of the test, so the second writer below can never get
  // it.
  ExclusiveAppendFile holder(path, 1000ms);
  holder.AppendEntry("first\n");
  // A reader still sees the content while the lock is held.
  EXPECT_EQ(ReadFile(path), "first\n") << "a reader reads while the lock is held";
  const auto start = std::chrono::steady_clock::now();
  try {
    // The 100 ms bound must end in a FileAppendError whose text names that bound.
    AppendEntryExclusively(path, std::vector<std::string_view>{"second\n"}, 100ms);
    ADD_FAILURE() << "written past a held lock";
  } catch (const FileAppendError& error) {
    EXPECT_NE(std::string(error.what()).find("stayed locked by another writer for 100 ms"), std::string::npos);
  }
  // The two-second ceiling shows the wait gives up near its bound instead of hanging.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST(WindowsFileLock, AFolderIsRefused) {
  TempDir folder;
  // Appending to a folder path throws FileAppendError instead of succeeding.
  EXPECT_THROW(AppendEntryExclusively(folder.Path().string(), std::vector<std::string_view>{"x"}, 100ms),
               FileAppendError);
}

TEST(WindowsTraceFile, ReplacesTheFileAndReportsAMissingFolderOrABusyFile) {
  TempDir folder;
  const std::string where = folder.Path().string();
  // The first text is longer, so reading back exactly "second\r\n" shows the file is replaced, not
  // overwritten in place with old bytes left behind.
  EXPECT_EQ(ReplaceTraceFile(where, "out.log", "a much longer first text\r\n", 100ms), TraceFileWrite::Written);
  EXPECT_EQ(ReplaceTraceFile(where, "out.log", "second\r\n", 100ms), TraceFileWrite::Written);
  EXPECT_EQ(ReadFile(folder / "out.log"), "second\r\n");

  try {
    // A missing folder is an exception naming the file, not a result value.
    ReplaceTraceFile(where + "\\missing", "out.log", "x", 100ms);
    ADD_FAILURE() << "written into a missing folder";
  } catch (const TraceFileError& error) {
    EXPECT_NE(std::string(error.what()).find("out.log"), std::string::npos) << error.what();
  }

  // Another writer holds the file open for writing.
  const HANDLE other = CreateFileW((folder / "out.log").wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
  // The handle shares only reading, so the replacement's open for writing conflicts with it.
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  // A file held by another writer is reported as Busy rather than thrown.
  EXPECT_EQ(ReplaceTraceFile(where, "out.log", "third\r\n", 100ms), TraceFileWrite::Busy);
  CloseHandle(other);
  // After Busy the earlier content is left untouched.
  EXPECT_EQ(ReadFile(folder / "out.log"), "second\r\n");
}

TEST(WindowsTraceFile, NeverWritesThroughALink) {
  TempDir folder;
  const auto target = folder / "target.txt";
  test::WriteFile(target, "keep");
  const auto link = folder / "out.log";
  // A link created with no flags may need a privilege the host lacks, so the test is skipped when
  // creation fails.
  if (!CreateSymbolicLinkW(link.wstring().c_str(), target.wstring().c_str(), 0)) {
    GTEST_SKIP() << "no symbolic links here (error " << GetLastError() << ")";
  }
  bool refused = false;
  try {
    ReplaceTraceFile(folder.Path().string(), "out.log", "x", 100ms);
  } catch (const TraceFileError&) {
    refused = true;
  }
  // The target keeps its text on both Windows and wine, whatever happened to the link.
  EXPECT_EQ(ReadFile(target), "keep") << "nothing reached the link's target";
  // Windows shows the link as a reparse point and the write is refused; wine
  // opens the link itself, not its target.
  if (!test::windows::RunningUnderWine()) {
    EXPECT_TRUE(refused);
  }
}

TEST(WindowsClock, OffsetsFollowTheZonesRulesForTheYear) {
  TIME_ZONE_INFORMATION zone{};
  GetTimeZoneInformation(&zone);
  // Bias is in minutes with UTC equal to local plus bias, so -60 means one hour ahead of UTC, with
  // a one-hour daylight shift on top.
  if (zone.Bias != -60 || zone.DaylightBias != -60) {
    GTEST_SKIP() << "the host's zone is not Central European (TZ=Europe/Budapest)";
  }
  constexpr int64_t kWinter = 1'736'000'000;  // 2025-01-04
  constexpr int64_t kSummer = 1'751'000'000;  // 2025-06-27
  // One hour ahead in winter, two hours ahead in summer.
  EXPECT_EQ(UtcOffsetSecondsAt(kWinter), 3600);
  EXPECT_EQ(UtcOffsetSecondsAt(kSummer), 7200);
  // 2025-10-26 02:30 local occurs twice: the later one, at 01:30 UTC.
  constexpr int64_t kTwiceLocal = 1'761'445'800;  // 2025-10-26T02:30:00 as if UTC
  // The later occurrence uses the winter offset, so 3600 seconds are taken off the wall-clock
  // value.
  EXPECT_EQ(LocalWallClockToUtcSeconds(kTwiceLocal), kTwiceLocal - 3600);
  const UtcInstant now = CurrentUtcTime();
  // Two seconds of slack allow for a second boundary falling between the two readings.
  EXPECT_NEAR(static_cast<double>(now.seconds), static_cast<double>(std::time(nullptr)), 2.0);
}

}  // namespace
}  // namespace kelvo::platform
