#include "entry/Containment.h"

#include "entry/Marshal.h"

namespace kelvo::entry {

char* LastErrorResultString() noexcept {
  try {
    return ToResultString(Communication::Common::LastFailure());
  } catch (...) {
    return nullptr;
  }
}

}  // namespace kelvo::entry
