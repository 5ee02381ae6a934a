/*
 * Splits standard output in two. A duplicate of the original descriptor 1, wrapped in an
 * unbuffered stream buffer, becomes the target of std::cout, and descriptor 1 itself is pointed at
 * standard error or /dev/null, so anything else written there, such as the library's echo, stays
 * out of the results. KeepLibraryEchoOffResults does the rewiring, DescriptorBuffer carries the
 * results, and Duplicate and CannotSeparate turn failures into a runtime_error.
 */
#include "ResultOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <streambuf>
#include <string>

namespace kelvo::cli {

namespace {

// An unbuffered stream buffer over a file descriptor: every write goes out
// whole, so results and diagnostics keep their order.
class DescriptorBuffer : public std::streambuf {
 public:
  explicit DescriptorBuffer(int descriptor) : descriptor_(descriptor) {}

 protected:
  // Writes interrupted by a signal are retried and partial writes are continued. An error or a
  // zero-byte write stops the loop and returns fewer than size, which the stream takes as failure.
  std::streamsize xsputn(const char* text, std::streamsize size) override {
    std::streamsize written = 0;
    while (written < size) {
      const ssize_t now = ::write(descriptor_, text + written, static_cast<std::size_t>(size - written));
      if (now < 0 && errno == EINTR) continue;
      if (now <= 0) break;
      written += now;
    }
    return written;
  }
  int_type overflow(int_type character) override {
    // EOF only asks for a flush, and with no buffer there is nothing to flush, so it counts as
    // success.
    if (traits_type::eq_int_type(character, traits_type::eof())) return traits_type::not_eof(character);
    const char text = traits_type::to_char_type(character);
    return xsputn(&text, 1) == 1 ? character : traits_type::eof();
  }

 private:
  int descriptor_;
};

[[noreturn]] void CannotSeparate() {
  throw std::runtime_error("cannot keep the results apart on standard output: " +
                           std::string(std::strerror(errno)));
}

int Duplicate(int descriptor) {
  // The lowest free descriptor at or above 3, so the copy can never be 0, 1 or 2, and it is closed
  // on exec.
  const int copy = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
  if (copy < 0) CannotSeparate();
  return copy;
}

}  // namespace

void KeepLibraryEchoOffResults(bool echo) {
  // Output already buffered by C stdio goes to the old target before descriptor 1 changes.
  std::fflush(stdout);
  // Static, so the duplicate is made only on the first call and later calls reuse it.
  static DescriptorBuffer results(Duplicate(STDOUT_FILENO));
  const int echoTarget = echo ? STDERR_FILENO : ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (echoTarget < 0 || ::dup2(echoTarget, STDOUT_FILENO) < 0) CannotSeparate();
  // After dup2, descriptor 1 refers to /dev/null itself, so the extra descriptor can go; standard
  // error must stay open.
  if (!echo) ::close(echoTarget);
  // std::cout does not own the buffer; the static object outlives every use of it.
  std::cout.rdbuf(&results);
}

}  // namespace kelvo::cli
