// The calling thread's last failure: kept whole up to 8 KiB, cut at a
// character boundary beyond, and the thread's own.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "communication/OperationFailure.h"

namespace {

using kelvo::Communication::Common::FailureStage;
using kelvo::Communication::Common::ForgetLastFailure;
using kelvo::Communication::Common::LastFailure;
using kelvo::Communication::Common::LastFailureStage;
using kelvo::Communication::Common::RememberLastFailure;

TEST(LastFailure, AMessageBeyondEightKibIsCutBetweenCharactersAndMarked) {
  const std::string whole(8192, 'a');
  RememberLastFailure(whole);
  EXPECT_EQ(LastFailure(), whole);

  // 8188 bytes of "a", then two-byte letters: the cut may not split one.
  std::string longer(8188, 'a');
  for (int i = 0; i < 10; ++i) longer += "\xC3\xA9";
  RememberLastFailure(longer);
  ASSERT_TRUE(LastFailure().has_value());
  EXPECT_EQ(*LastFailure(), std::string(8188, 'a') + "...") << "8189 bytes would end inside a letter";
  EXPECT_EQ(LastFailureStage(), FailureStage::BeforeSending);

  ForgetLastFailure();
  EXPECT_EQ(LastFailure(), std::nullopt);
  EXPECT_EQ(LastFailureStage(), FailureStage::None);
}

TEST(LastFailure, EachThreadHasItsOwnAndThreadsThatKeptOneEndCleanly) {
  RememberLastFailure("this thread's");
  std::thread([] {
    EXPECT_EQ(LastFailure(), std::nullopt);
    RememberLastFailure("the other thread's");
  }).join();
  EXPECT_EQ(LastFailure(), "this thread's");
  ForgetLastFailure();
}

}  // namespace
