/*
 * Sets TZ and calls tzset so that local-time conversions use the chosen zone. The destructor puts
 * back the earlier value.
 */
#include "support/ScopedTimeZone.h"

#include <time.h>

#include <cstdlib>

namespace kelvo::test {

ScopedTimeZone::ScopedTimeZone(const char* tz) {
  // An absent TZ stays nullopt, so the destructor unsets TZ instead of setting it to a value.
  if (const char* value = std::getenv("TZ")) previous_ = value;
  setenv("TZ", tz, 1);
  tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  if (previous_) {
    setenv("TZ", previous_->c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace kelvo::test
