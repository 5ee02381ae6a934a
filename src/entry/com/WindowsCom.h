#pragma once
// The Windows and OLE Automation headers for the COM classes, after the
// library's one way of including <windows.h> (without the macros that clash
// with names of ours). Include it before any other Windows header.
#include "platform/windows/WindowsHeaders.h"

#include <ole2.h>
#include <oleauto.h>
