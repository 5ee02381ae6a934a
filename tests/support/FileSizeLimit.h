#pragma once
// A full disk, reproduced: for the life of the object, files this process
// writes cannot grow past a size (RLIMIT_FSIZE), and SIGXFSZ is ignored, so a
// write past the limit stores what fits and then fails with EFBIG, as a write
// to a full disk does, instead of ending the process.
#include <signal.h>
#include <sys/resource.h>

#include <cstdint>

namespace kelvo::test {

class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(std::uintmax_t bytes);
  ~ScopedFileSizeLimit();
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

 private:
  rlimit previousLimit_{};
  struct sigaction previousAction_ {};
};

}  // namespace kelvo::test
