// KelvoVersion: the project version the build stamps into the library.
#include "Kelvo/Communication.h"

#ifndef KELVO_LIBRARY_VERSION
#error "the build defines KELVO_LIBRARY_VERSION, the project version"
#endif

extern "C" {

KELVO_EXPORT const char* KELVO_CALL KelvoVersion(void) { return KELVO_LIBRARY_VERSION; }

}  // extern "C"
