/*
 * Converts between COM's UTF-16 BSTRs and UTF-8 strings, checks and reads SAFEARRAYs as string
 * lists, and reads the timestamp variant. A null BSTR or array becomes an absent value, while an
 * empty one becomes an empty text or list. StringArrayFault is the one shape check for lists:
 * ReadStringList throws with its reason here, and DispatchTable uses the same reason when it
 * converts dispatch arguments. ResolvedVariant and ArrayData clear or unlock what they hold on
 * every exit, including a throw.
 */
#include "entry/com/ComText.h"

#include <cstdint>
#include <limits>
#include <new>

#include "entry/ObjectArguments.h"
#include "entry/com/ComFailure.h"

namespace kelvo::entry::com {

namespace {

std::string Named(std::string_view name) { return "The argument " + std::string(name); }

// A VARIANT copied with its references resolved (VT_BYREF), cleared when
// dropped.
class ResolvedVariant {
 public:
  explicit ResolvedVariant(const VARIANT& source) {
    VariantInit(&value_);
    // VariantCopyInd dereferences VT_BYREF while copying; the const_cast is needed only because
    // the API takes a non-const pointer. Running out of memory becomes std::bad_alloc, and any
    // other failure becomes a type mismatch.
    const HRESULT copied = VariantCopyInd(&value_, const_cast<VARIANT*>(&source));
    if (copied == E_OUTOFMEMORY) throw std::bad_alloc();
    if (FAILED(copied)) throw ComArgumentError(DISP_E_TYPEMISMATCH, "The variant cannot be read");
  }
  ResolvedVariant(const ResolvedVariant&) = delete;
  ResolvedVariant& operator=(const ResolvedVariant&) = delete;
  ~ResolvedVariant() { VariantClear(&value_); }
  const VARIANT& operator*() const { return value_; }

 private:
  VARIANT value_;
};

// The element type a string list may have as a variant: a string or a
// missing entry, possibly by reference.
bool IsStringEntry(const VARIANT& entry) {
  switch (V_VT(&entry)) {
    case VT_BSTR:
    case VT_EMPTY:
    case VT_NULL:
    case VT_BSTR | VT_BYREF:
      return true;
    case VT_VARIANT | VT_BYREF:
      // A variant reference is followed one level only: a null reference, or one pointing at
      // another variant reference, is refused. ReadStringEntry relies on this check having passed.
      return V_VARIANTREF(&entry) != nullptr && V_VT(V_VARIANTREF(&entry)) != (VT_VARIANT | VT_BYREF) &&
             IsStringEntry(*V_VARIANTREF(&entry));
    default:
      return false;
  }
}

std::optional<std::string> ReadStringEntry(const VARIANT& entry, std::string_view name) {
  switch (V_VT(&entry)) {
    case VT_BSTR:
      return ReadBstr(V_BSTR(&entry), name);
    case VT_BSTR | VT_BYREF:
      return ReadBstr(*V_BSTRREF(&entry), name);
    case VT_VARIANT | VT_BYREF:
      return ReadStringEntry(*V_VARIANTREF(&entry), name);
    default:  // Empty or Null, as IsStringEntry checked
      return std::nullopt;
  }
}

// Access to the elements of a one-dimensional array, unlocked when dropped.
class ArrayData {
 public:
  explicit ArrayData(SAFEARRAY* array) : array_(array) {
    // The lock taken here is released by the destructor, so element access is tied to this
    // object's lifetime.
    if (FAILED(SafeArrayAccessData(array_, &data_))) {
      throw ComArgumentError(DISP_E_TYPEMISMATCH, "The array cannot be read");
    }
    LONG lower = 0;
    LONG upper = -1;
    SafeArrayGetLBound(array_, 1, &lower);
    SafeArrayGetUBound(array_, 1, &upper);
    // If the bound queries fail, lower 0 and upper -1 give a count of zero. Bounds 1..3 give 3.
    // The 64-bit arithmetic keeps upper minus lower from overflowing LONG.
    count_ = upper >= lower ? static_cast<std::size_t>(static_cast<std::int64_t>(upper) - lower + 1) : 0;
  }
  ArrayData(const ArrayData&) = delete;
  ArrayData& operator=(const ArrayData&) = delete;
  ~ArrayData() { SafeArrayUnaccessData(array_); }

  std::size_t Count() const { return count_; }
  template <class Element>
  const Element& At(std::size_t index) const {
    // Unchecked: callers keep index below Count, and Element must match the element type that
    // ElementType reported.
    return static_cast<const Element*>(data_)[index];
  }

 private:
  SAFEARRAY* array_;
  void* data_ = nullptr;
  std::size_t count_ = 0;
};

VARTYPE ElementType(SAFEARRAY* array) {
  VARTYPE type = VT_EMPTY;
  // A failed query gives VT_EMPTY, which is neither VT_BSTR nor VT_VARIANT, so StringArrayFault
  // refuses the array.
  if (FAILED(SafeArrayGetVartype(array, &type))) return VT_EMPTY;
  return type;
}

}  // namespace

std::wstring WideText(std::string_view utf8) {
  if (utf8.empty()) return {};
  // MultiByteToWideChar takes an int length, so longer input is reported as out of memory.
  if (utf8.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) throw std::bad_alloc();
  const int length = static_cast<int>(utf8.size());
  // The first call, with no output buffer, only measures. MB_ERR_INVALID_CHARS makes an invalid
  // sequence return 0 instead of inserting replacement characters.
  const int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
  if (wide <= 0) throw ComArgumentError(E_INVALIDARG, "The text is not valid UTF-8");
  std::wstring text(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, text.data(), wide);
  return text;
}

std::optional<std::string> ReadBstr(BSTR value, std::string_view name) {
  if (value == nullptr) return std::nullopt;
  const UINT length = SysStringLen(value);
  // An empty BSTR yields an empty string, not nullopt, so empty and missing stay distinct.
  if (length == 0) return std::string();
  // One UTF-16 unit becomes at most 3 UTF-8 bytes, so this limit keeps the byte count within int.
  if (length > static_cast<UINT>(std::numeric_limits<int>::max() / 3)) throw std::bad_alloc();
  const int size = static_cast<int>(length);
  const int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, value, size, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) {
    throw ComArgumentError(E_INVALIDARG, Named(name) + " is not valid UTF-16 text (an unpaired surrogate)");
  }
  std::string text(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, value, size, text.data(), bytes, nullptr, nullptr);
  return text;
}

BSTR ToBstr(const std::optional<std::string>& result) {
  // A missing result becomes a null BSTR. An empty string gives a zero-length but allocated BSTR,
  // so the caller can tell the two apart.
  if (!result) return nullptr;
  const std::wstring text = WideText(*result);
  BSTR copy = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (copy == nullptr) throw std::bad_alloc();
  return copy;
}

std::optional<std::string> StringArrayFault(SAFEARRAY* array) {
  if (SafeArrayGetDim(array) != 1) {
    // For example, a two-dimensional array gives "has 2 dimensions; a list has one".
    return "has " + std::to_string(SafeArrayGetDim(array)) + " dimensions; a list has one";
  }
  const VARTYPE type = ElementType(array);
  // A BSTR array needs no scan, because each element is a string or, when null, a missing entry.
  if (type == VT_BSTR) return std::nullopt;
  if (type != VT_VARIANT) return "is an array of variant type " + std::to_string(type) + ", not of strings";
  const ArrayData data(array);
  for (std::size_t i = 0; i < data.Count(); ++i) {
    if (!IsStringEntry(data.At<VARIANT>(i))) {
      // Positions are reported from 1, so the first element (i = 0) is "position 1".
      return "holds an entry that is not a string at position " + std::to_string(i + 1) + " (variant type " +
             std::to_string(V_VT(&data.At<VARIANT>(i))) + ")";
    }
  }
  return std::nullopt;
}

std::optional<StringList> ReadStringList(SAFEARRAY* array, std::string_view name) {
  if (array == nullptr) return std::nullopt;
  // The whole array is checked before any element is converted, so a refused array throws before
  // any UTF-8 conversion.
  if (auto fault = StringArrayFault(array)) throw ComArgumentError(DISP_E_TYPEMISMATCH, Named(name) + " " + *fault);
  const ArrayData data(array);
  StringList list;
  list.reserve(data.Count());
  const bool variants = ElementType(array) == VT_VARIANT;
  for (std::size_t i = 0; i < data.Count(); ++i) {
    // Missing entries stay in the list as nullopt, so positions match the caller's array.
    list.push_back(variants ? ReadStringEntry(data.At<VARIANT>(i), name) : ReadBstr(data.At<BSTR>(i), name));
  }
  return list;
}

api::xml::DateTime ReadTimestamp(const VARIANT& timestamp) {
  const ResolvedVariant value(timestamp);
  // Text goes to ReadTimestampText, with a null BSTR passed as a missing value.
  if (V_VT(&*value) == VT_BSTR) return ReadTimestampText(ReadBstr(V_BSTR(&*value), "timestamp"));
  if (V_VT(&*value) != VT_DATE) {
    throw ComArgumentError(DISP_E_TYPEMISMATCH, "The argument timestamp is a variant of type " +
                                                    std::to_string(V_VT(&*value)) +
                                                    ", not a date or a date-time text");
  }
  SYSTEMTIME time{};
  // VariantTimeToSystemTime returns zero for a date it cannot represent.
  if (!VariantTimeToSystemTime(V_DATE(&*value), &time)) {
    throw ComArgumentError(DISP_E_TYPEMISMATCH, "The argument timestamp is a date out of range");
  }
  // VT_DATE carries no zone, so the parts are taken as local time with the millisecond part zero.
  return api::xml::DateTime::FromParts(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute,
                                       time.wSecond, 0, api::xml::DateTimeKind::Local);
}

}  // namespace kelvo::entry::com
