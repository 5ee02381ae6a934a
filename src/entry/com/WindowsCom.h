#pragma once
// The Windows and OLE Automation headers for the COM classes, without the
// two macros of <windows.h> that clash with the library's own names: ERROR
// (enumerators of the message classes) and GetClassInfo (the message
// classes' class description). Include it before any other Windows header.
#include <windows.h>
#include <oleauto.h>
#include <ole2.h>

#undef ERROR
#undef GetClassInfo
