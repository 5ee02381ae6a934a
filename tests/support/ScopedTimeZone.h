#pragma once
// Sets TZ (and re-reads it) for the life of the object, so that a test sees
// the host's local time in a zone of its choosing.
#include <optional>
#include <string>

namespace kelvo::test {

class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> previous_;
};

}  // namespace kelvo::test
