#include "communication/RequestIdentifier.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "communication/TimeStampText.h"
#include "platform/RandomBytes.h"

namespace kelvo::Communication::Common {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// One random character of the alphabet per call, without bias: bytes at or
// above the largest multiple of the alphabet's size are drawn again.
class RandomCharacters {
 public:
  char Next() {
    constexpr unsigned kLimit = 256 - 256 % kAlphabet.size();
    for (;;) {
      if (used_ == pool_.size()) {
        platform::FillRandomBytes(pool_);
        used_ = 0;
      }
      const unsigned byte = pool_[used_++];
      if (byte < kLimit) return kAlphabet[byte % kAlphabet.size()];
    }
  }

 private:
  std::array<std::uint8_t, 32> pool_{};
  std::size_t used_ = pool_.size();
};

}  // namespace

std::string NewRequestIdentifier(const api::xml::DateTime& utcNow) {
  std::string identifier = FormatTimeStamp(utcNow, kSignatureTimeFormat);
  RandomCharacters random;
  while (identifier.size() < kRequestIdentifierLength) identifier += random.Next();
  return identifier;
}

}  // namespace kelvo::Communication::Common
