#pragma once
// The COM classes the library serves, with what registration and the class
// factory need to know of each.
#include "entry/com/WindowsCom.h"

#include <span>

namespace kelvo::entry::com {

struct ComClass {
  const CLSID& classId;
  const wchar_t* progId;
  const IID& interfaceId;  // its dual interface
  // A new object with one reference, as its dual interface; throws what the
  // communicator's construction throws (a configuration that cannot serve).
  IDispatch* (*create)();
};

// Communication.v3.Communicator, Communication.v2.Communicator,
// Communication.Communicator.
std::span<const ComClass> ComClasses();

// The class with that identifier, or null.
const ComClass* FindComClass(const CLSID& classId);

}  // namespace kelvo::entry::com
