/*
 * Saves the current file size limit and SIGXFSZ handler, changes both, and restores them in the
 * destructor.
 */
#include "support/FileSizeLimit.h"

#include <stdexcept>

namespace kelvo::test {

ScopedFileSizeLimit::ScopedFileSizeLimit(std::uintmax_t bytes) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  if (getrlimit(RLIMIT_FSIZE, &previousLimit_) != 0 ||
      sigaction(SIGXFSZ, &ignore, &previousAction_) != 0) {
    throw std::runtime_error("cannot prepare the file size limit");
  }
  rlimit limit = previousLimit_;
  // Only the soft limit changes and the hard limit is kept. A size above the hard limit makes
  // setrlimit fail.
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
    // The destructor will not run after a throw, so the signal change is undone here.
    sigaction(SIGXFSZ, &previousAction_, nullptr);
    throw std::runtime_error("cannot set the file size limit");
  }
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &previousLimit_);
  sigaction(SIGXFSZ, &previousAction_, nullptr);
}

}  // namespace kelvo::test
