/*
 * Holds the fixed table of the three COM classes served, each pairing class and interface
 * identifiers with a ProgID and a factory function, and looks classes up in it by CLSID.
 * Create<Object, Interface> allocates the object and converts it to its dual interface, stored as
 * IDispatch*.
 */
#include "entry/com/ComClasses.h"

#include <algorithm>
#include <array>

#include "entry/com/CommunicatorObjects.h"

namespace kelvo::entry::com {

namespace {

template <class Object, class Interface>
IDispatch* Create() {
  return static_cast<Interface*>(new Object());
}

const std::array<ComClass, 3> kClasses{{
    {__uuidof(V3Communicator), kV3ProgId, __uuidof(IV3Communicator), &Create<V3CommunicatorObject, IV3Communicator>},
    {__uuidof(V2Communicator), kV2ProgId, __uuidof(IV2Communicator), &Create<V2CommunicatorObject, IV2Communicator>},
    {__uuidof(LegacyCommunicator), kLegacyProgId, __uuidof(ILegacyCommunicator), &Create<LegacyCommunicatorObject, ILegacyCommunicator>},
}};

}  // namespace

std::span<const ComClass> ComClasses() { return kClasses; }

const ComClass* FindComClass(const CLSID& classId) {
  const auto found = std::find_if(kClasses.begin(), kClasses.end(),
                                  [&](const ComClass& candidate) { return candidate.classId == classId; });
  // A linear search over the table; an unknown CLSID gives null.
  return found == kClasses.end() ? nullptr : &*found;
}

}  // namespace kelvo::entry::com
