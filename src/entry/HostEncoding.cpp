#include "entry/HostEncoding.h"

namespace kelvo::entry {
namespace {

// Per thread and per call: a call runs on its caller's thread from entry to
// return, and the scope restores the previous value when it ends.
thread_local HostEncoding current = HostEncoding::CodePage;

}  // namespace

HostEncoding CurrentHostEncoding() noexcept { return current; }

HostEncodingScope::HostEncodingScope(HostEncoding encoding) noexcept : previous_(current) { current = encoding; }

HostEncodingScope::~HostEncodingScope() { current = previous_; }

}  // namespace kelvo::entry
