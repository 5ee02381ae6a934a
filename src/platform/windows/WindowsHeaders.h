#pragma once
// The one way the Windows adapters include <windows.h>: lean, without the
// min/max macros, and with the macros that clash with names of ours (ERROR,
// GetClassInfo, ...) undone at once, so that no other file has to.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#undef ERROR
#undef GetClassInfo
#undef DELETE
#undef IN
#undef OUT
#undef OPTIONAL
