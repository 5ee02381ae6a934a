#pragma once
// Crossing the COM boundary: BSTRs (UTF-16) to the library's UTF-8 texts and
// back, string lists given as SAFEARRAYs, and the request time of the
// signature operations. A null BSTR is a missing value, never the same as an
// empty text, as a null pointer is at the exports.
#include "entry/com/WindowsCom.h"

#include <optional>
#include <string>
#include <string_view>

#include "api/xml/values/DateTime.h"
#include "entry/Marshal.h"

namespace kelvo::entry::com {

// UTF-8 text as UTF-16. Throws ComArgumentError for text that is not UTF-8.
std::wstring WideText(std::string_view utf8);

// A BSTR argument as UTF-8; null is a missing value. Throws
// ComArgumentError (E_INVALIDARG), naming the argument, for UTF-16 that
// holds an unpaired surrogate.
std::optional<std::string> ReadBstr(BSTR value, std::string_view name);

// A result as a new BSTR, or a null BSTR for no result. Throws
// std::bad_alloc when memory runs out.
BSTR ToBstr(const std::optional<std::string>& result);

// Whether array can stand for a list of strings: one dimension, elements
// BSTR or VARIANT; for VARIANT elements each one a string, Empty or Null
// (a missing entry). Returns the reason when it cannot, empty otherwise.
std::optional<std::string> StringArrayFault(SAFEARRAY* array);

// A string-list argument; a null array is a missing list. Throws
// ComArgumentError (DISP_E_TYPEMISMATCH) naming the argument for an array
// that StringArrayFault refuses.
std::optional<StringList> ReadStringList(SAFEARRAY* array, std::string_view name);

// The request time of the signature operations: a date (VT_DATE, the host's
// local time, as Visual Basic's Now gives it) or a date-time text
// ("2020-07-01T10:20:30Z", with an offset, or without a zone: unspecified).
// Throws ComArgumentError (DISP_E_TYPEMISMATCH) for any other variant.
api::xml::DateTime ReadTimestamp(const VARIANT& timestamp);

}  // namespace kelvo::entry::com
