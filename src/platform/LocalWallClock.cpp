// LocalWallClockToUtcSeconds on top of UtcOffsetSecondsAt, the same on every
// platform: only the offsets come from the host's time-zone rules.
#include "platform/Clock.h"

namespace kelvo::platform {
namespace {

constexpr int64_t kSecondsPerDay = 86'400;

}  // namespace

int64_t LocalWallClockToUtcSeconds(int64_t localWallSeconds) {
  // The offsets in force a day before and a day after the reading bracket any
  // single change of offset near it. A candidate instant is right when the
  // offset in force at it is the one it was computed with.
  const int64_t offsetBefore = UtcOffsetSecondsAt(localWallSeconds - kSecondsPerDay);
  const int64_t offsetAfter = UtcOffsetSecondsAt(localWallSeconds + kSecondsPerDay);
  const int64_t withBefore = localWallSeconds - offsetBefore;
  const int64_t withAfter = localWallSeconds - offsetAfter;
  const bool beforeFits = UtcOffsetSecondsAt(withBefore) == offsetBefore;
  const bool afterFits = UtcOffsetSecondsAt(withAfter) == offsetAfter;
  if (beforeFits && afterFits) {
    return withBefore > withAfter ? withBefore : withAfter;  // occurs twice: the later one
  }
  if (afterFits) {
    return withAfter;
  }
  return withBefore;  // fits the earlier rules, or never occurs: the offset before the change
}

}  // namespace kelvo::platform
