/*
 * Turns received bytes into well-formed UTF-8. DecodeResponseText picks the encoding from a
 * leading byte-order mark, strips the mark, and hands the rest to the UTF-16 decoder or to
 * ReplaceMalformedUtf8. Both write through AppendUtf8 and put U+FFFD for anything that does not
 * decode.
 */
#include "api/xml/values/TextDecoding.h"

#include <cstdint>

#include "api/xml/values/Utf8Text.h"

namespace kelvo::api::xml {

namespace {

constexpr std::uint32_t kReplacementCharacter = 0xFFFD;

bool IsHighSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// A lone surrogate and an odd final byte each become U+FFFD.
std::string DecodeUtf16(std::string_view bytes, bool bigEndian) {
  std::string out;
  // Room for 1.5 bytes per input byte: a two-byte UTF-16 unit takes at most three bytes of UTF-8.
  out.reserve(bytes.size() + bytes.size() / 2);
  const auto unit = [&](std::size_t i) -> std::uint32_t {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? (a << 8) | b : (b << 8) | a;
  };
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    std::uint32_t code = unit(i);
    // A high surrogate joins only a low one directly after it, whose two bytes must both be
    // present: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
    if (IsHighSurrogate(code) && i + 3 < bytes.size() && IsLowSurrogate(unit(i + 2))) {
      code = 0x10000 + ((code - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (IsHighSurrogate(code) || IsLowSurrogate(code)) {
      code = kReplacementCharacter;
    }
    AppendUtf8(out, code);
  }
  // A single byte left over at the end becomes one U+FFFD.
  if (i < bytes.size()) AppendUtf8(out, kReplacementCharacter);
  return out;
}

}  // namespace

std::string ReplaceMalformedUtf8(std::string_view text) {
  std::string out;
  std::size_t copied = 0;  // bytes of text already in out
  std::size_t at = 0;
  // Valid sequences are skipped without copying. At a bad byte, the valid run since copied is
  // appended, then U+FFFD, and reading moves on by one byte, so each bad byte gets its own U+FFFD:
  // "A\xC3" gives "A" then EF BF BD.
  while (at < text.size()) {
    const std::size_t length = Utf8SequenceLength(text, at);
    if (length != 0) {
      at += length;
      continue;
    }
    if (out.empty()) out.reserve(text.size() + 16);
    out.append(text.substr(copied, at - copied));
    AppendUtf8(out, kReplacementCharacter);
    copied = ++at;
  }
  // copied stays 0 only when nothing was replaced, so the text is returned as it came.
  if (copied == 0) return std::string(text);
  out.append(text.substr(copied));
  return out;
}

std::string DecodeResponseText(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return ReplaceMalformedUtf8(bytes.substr(3));
  if (bytes.starts_with("\xFF\xFE")) return DecodeUtf16(bytes.substr(2), false);
  if (bytes.starts_with("\xFE\xFF")) return DecodeUtf16(bytes.substr(2), true);
  // Without a mark, even bytes that look like UTF-16 are read as UTF-8.
  return ReplaceMalformedUtf8(bytes);
}

}  // namespace kelvo::api::xml
