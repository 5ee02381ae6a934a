// Clock and time-zone rules of Windows. The offset at an instant comes from
// the zone's rules for that instant's year (GetTimeZoneInformationForYear),
// applied by SystemTimeToTzSpecificLocalTime; SystemTimeToTzSpecificLocalTimeEx
// would do both at once, but wine lacks it.
#include "platform/Clock.h"
#include "platform/windows/WindowsHeaders.h"

namespace kelvo::platform {
namespace {

// FILETIME counts 100 ns from 1601-01-01; Unix time counts seconds from 1970.
constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kUnixEpochInTicks = 116'444'736'000'000'000;

int64_t TicksOf(const FILETIME& time) {
  return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

FILETIME FileTimeOf(int64_t ticks) {
  const auto value = static_cast<uint64_t>(ticks);
  return FILETIME{static_cast<DWORD>(value & 0xFFFFFFFFu), static_cast<DWORD>(value >> 32)};
}

}  // namespace

UtcInstant CurrentUtcTime() {
  FILETIME now{};
  GetSystemTimePreciseAsFileTime(&now);
  const int64_t sinceEpoch = TicksOf(now) - kUnixEpochInTicks;
  int64_t seconds = sinceEpoch / kTicksPerSecond;
  int64_t rest = sinceEpoch % kTicksPerSecond;
  if (rest < 0) {
    rest += kTicksPerSecond;
    --seconds;
  }
  return UtcInstant{seconds, static_cast<int32_t>(rest * 100)};
}

int64_t UtcOffsetSecondsAt(int64_t utcSeconds) {
  // Outside what FILETIME and SYSTEMTIME hold (before 1601, after 30827): no
  // offset is known.
  constexpr int64_t kEarliest = -kUnixEpochInTicks / kTicksPerSecond;
  constexpr int64_t kLatest = 910'000'000'000;
  if (utcSeconds < kEarliest || utcSeconds > kLatest) return 0;
  const FILETIME utcFile = FileTimeOf(utcSeconds * kTicksPerSecond + kUnixEpochInTicks);
  SYSTEMTIME utc{};
  if (!FileTimeToSystemTime(&utcFile, &utc)) return 0;
  DYNAMIC_TIME_ZONE_INFORMATION* current = nullptr;  // the host's current zone
  TIME_ZONE_INFORMATION zone{};
  SYSTEMTIME local{};
  FILETIME localFile{};
  if (!GetTimeZoneInformationForYear(utc.wYear, current, &zone) ||
      !SystemTimeToTzSpecificLocalTime(&zone, &utc, &local) || !SystemTimeToFileTime(&local, &localFile)) {
    return 0;
  }
  return (TicksOf(localFile) - TicksOf(utcFile)) / kTicksPerSecond;
}

}  // namespace kelvo::platform
