// Clock and time-zone rules through the C library: clock_gettime for the
// current time, localtime_r for the offset in force at an instant. tzset() is
// called before each conversion so that a changed TZ takes effect at once.
#include <time.h>

#include "platform/Clock.h"

namespace kelvo::platform {

UtcInstant CurrentUtcTime() {
  timespec now{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) {
    return UtcInstant{static_cast<int64_t>(time(nullptr)), 0};
  }
  return UtcInstant{static_cast<int64_t>(now.tv_sec), static_cast<int32_t>(now.tv_nsec)};
}

int64_t UtcOffsetSecondsAt(int64_t utcSeconds) {
  tzset();
  const time_t instant = static_cast<time_t>(utcSeconds);
  tm local{};
  if (localtime_r(&instant, &local) == nullptr) {
    return 0;  // outside what the C library can convert: no offset is known
  }
  return static_cast<int64_t>(local.tm_gmtoff);
}

}  // namespace kelvo::platform
