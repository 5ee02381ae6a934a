/*
 * Copies host strings in as UTF-8 std::string values and copies results out into host-owned
 * buffers, following the encoding of the current call. ReadString is the single entry point for
 * text: ReadStringArray and ReadSubmissionLists call it for each entry, so every entry is
 * converted and checked the same way and errors name it as name[i]. ToResultString is the way out
 * and converts only in a CodePage call.
 */
#include "entry/Marshal.h"

#include <cstring>
#include <new>

#include "api/xml/values/Utf8Text.h"
#include "entry/HostEncoding.h"
#include "platform/HostText.h"

namespace kelvo::entry {

// Null gives a missing value, not an error. In a Utf8 call the bytes are copied unchanged, and
// both paths then pass the same UTF-8 check, so the code-page conversion's output is checked too.
std::optional<std::string> ReadString(const char* value, std::string_view name) {
  if (value == nullptr) return std::nullopt;
  std::string text;
  if (CurrentHostEncoding() == HostEncoding::Utf8) {
    text = value;
  } else {
    try {
      text = platform::Utf8FromHostCodePage(value);
    } catch (const platform::HostTextError& error) {
      throw ArgumentError("The argument " + std::string(name) + " " + error.what() + "; the call was refused");
    }
  }
  if (!api::xml::IsWellFormedUtf8(text)) {
    throw ArgumentError("The argument " + std::string(name) +
                        " is not valid UTF-8 text; the call was refused");
  }
  return text;
}

// The scan stops at `limit`, so values[limit] is never read; with a limit of 0 the array is not
// touched at all.
std::size_t CountEntries(const char* const* values, std::size_t limit) {
  std::size_t count = 0;
  while (count < limit && values[count] != nullptr) ++count;
  return count;
}

std::optional<StringList> ReadStringArray(const char* const* values, std::string_view name,
                                          std::size_t limit) {
  if (values == nullptr) return std::nullopt;
  const std::size_t count = CountEntries(values, limit);
  StringList list;
  list.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Entries are named by index in errors, for example "unsecuredxmls[2]".
    list.push_back(ReadString(values[i], std::string(name) + "[" + std::to_string(i) + "]"));
  }
  return list;
}

SubmissionLists ReadSubmissionLists(const char* const* operations,
                                    const char* const* unsecuredxmls) {
  SubmissionLists lists;
  lists.documents = ReadStringArray(unsecuredxmls, "unsecuredxmls");
  // Without documents there is no count; the operation fails on the missing
  // list before it looks at the operations, so none are read.
  const std::size_t count = lists.documents ? lists.documents->size() : 0;
  lists.operations = ReadStringArray(operations, "operations", count);
  return lists;
}

StringList WrapSingle(std::optional<std::string> value) {
  StringList list;
  list.push_back(std::move(value));
  return list;
}

// Null in, null out. `substituted` is written only in a CodePage call, so the caller must
// initialise it.
char* ToResultString(const std::optional<std::string>& result, bool* substituted) {
  if (!result) return nullptr;
  platform::HostCodePageText converted;
  const std::string* text = &*result;
  if (CurrentHostEncoding() == HostEncoding::CodePage) {
    converted = platform::HostCodePageFromUtf8(*result);
    text = &converted.bytes;
    if (substituted != nullptr) *substituted = converted.substituted;
  }
  char* copy = platform::AllocateResultBuffer(text->size() + 1);
  // A null from the platform allocator becomes std::bad_alloc, which the caller's containment
  // reports as a failure.
  if (copy == nullptr) throw std::bad_alloc();
  std::memcpy(copy, text->data(), text->size());
  copy[text->size()] = '\0';
  return copy;
}

}  // namespace kelvo::entry
