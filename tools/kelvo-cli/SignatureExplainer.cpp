/*
 * Rebuilds the request signature from its parts and narrates each step. InputsFromRequestEntry and
 * InputsFromDocuments gather the requestId, the timestamp and one (operation, base64) pair per
 * document, from a logged request or from files. SignatureTime turns the timestamp into the UTC
 * form yyyyMMddHHmmss. ExplainSignature joins requestId, time, signing key and one hash per
 * document, hashes the whole through the caller's sha3 function, prints every part with the key
 * masked, and compares the result with any signature the entry carried.
 */
#include "SignatureExplainer.h"

#include <ctime>
#include <regex>
#include <stdexcept>

#include "AnswerText.h"

namespace kelvo::cli {

namespace {

// How much of each hash input is shown before "...".
constexpr std::size_t kShownCharacters = 40;

// Standard base64 with padding. One byte "f" leaves rest 1 and gives two characters plus "=="; two
// bytes give three characters plus "=".
std::string Base64(const std::string& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) text += kAlphabet[(n >> shift) & 63];
  }
  // rest is 0, 1 or 2: the bytes left after the whole groups of three.
  if (const std::size_t rest = bytes.size() - i; rest > 0) {
    unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    text += kAlphabet[(n >> 18) & 63];
    text += kAlphabet[(n >> 12) & 63];
    text += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    text += '=';
  }
  return text;
}

std::string Start(const std::string& text) {
  return text.size() <= kShownCharacters ? text : text.substr(0, kShownCharacters) + "...";
}

// A zone is present when the text ends in Z, or when the sixth character from the end is a sign,
// as in "+01:00".
bool HasZone(const std::string& timestamp) {
  return !timestamp.empty() &&
         (timestamp.back() == 'Z' || (timestamp.size() > 6 && (timestamp[timestamp.size() - 6] == '+' ||
                                                                timestamp[timestamp.size() - 6] == '-')));
}

// The same instant as this machine's local time, in the form of the base.
std::string LocalSignatureTime(const std::string& timestamp) {
  // Reads the UTC digits back into fields, turns them into an instant with timegm, and breaks that
  // into local fields.
  std::tm utc{};
  // A bad timestamp throws here, before any field is read.
  const std::string time = SignatureTime(timestamp);
  utc.tm_year = std::stoi(time.substr(0, 4)) - 1900;
  utc.tm_mon = std::stoi(time.substr(4, 2)) - 1;
  utc.tm_mday = std::stoi(time.substr(6, 2));
  utc.tm_hour = std::stoi(time.substr(8, 2));
  utc.tm_min = std::stoi(time.substr(10, 2));
  utc.tm_sec = std::stoi(time.substr(12, 2));
  const std::time_t instant = timegm(&utc);
  std::tm local{};
  localtime_r(&instant, &local);
  char text[16];
  // Fourteen digits and the terminating NUL fit in 16 bytes.
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
  return text;
}

// An empty key is shown as empty, so a missing key stands out; the caller still prints the real
// length.
std::string Masked(const std::string& secret) { return secret.empty() ? "" : "********"; }

}  // namespace

SignatureInputs InputsFromRequestEntry(const std::string& entry) {
  SignatureInputs inputs;
  // The first element of each name anywhere in the entry, whatever its prefix. The log's own time
  // in front of the XML is plain text, not an element, so it is not picked up.
  inputs.requestId = First(entry, "requestId");
  inputs.timestamp = First(entry, "timestamp");
  if (inputs.requestId.empty() || inputs.timestamp.empty()) {
    throw std::runtime_error("the entry has no requestId or timestamp: copy the whole request entry from the log");
  }
  if (const std::string signature = First(entry, "requestSignature"); !signature.empty()) {
    inputs.signatureInRequest = signature;
  }
  // The i-th operation is paired with the i-th data element, for invoices and for annulments; a
  // surplus on either side is dropped.
  for (const auto& [operationElement, dataElement] :
       {std::pair{"invoiceOperation", "invoiceData"}, std::pair{"annulmentOperation", "invoiceAnnulment"}}) {
    const auto operations = Values(entry, operationElement);
    const auto data = Values(entry, dataElement);
    for (std::size_t i = 0; i < operations.size() && i < data.size(); ++i) {
      inputs.items.emplace_back(operations[i], data[i]);
    }
  }
  return inputs;
}

SignatureInputs InputsFromDocuments(std::string requestId, std::string timestamp, const std::string& operation,
                                    const std::vector<std::string>& documents) {
  // No signature to compare, so ExplainSignature returns true.
  SignatureInputs inputs{std::move(requestId), std::move(timestamp), {}, std::nullopt};
  // Each file's bytes become the base64 text that a request would carry.
  for (const auto& document : documents) inputs.items.emplace_back(operation, Base64(document));
  return inputs;
}

std::string SignatureTime(const std::string& timestamp) {
  // Groups 1 to 6 are date and time, 7 is the fraction (never used), 8 is the zone, 9 is the
  // offset's sign, and 10 and 11 are its hours and minutes.
  static const std::regex form(R"((\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(\.\d+)?(Z|([+-])(\d{2}):(\d{2}))?)");
  std::smatch parts;
  if (!std::regex_match(timestamp, parts, form)) {
    throw std::runtime_error("the timestamp " + timestamp +
                             " is no date-time such as 2024-03-01T10:20:30.123Z");
  }
  std::tm time{};
  time.tm_year = std::stoi(parts[1]) - 1900;
  time.tm_mon = std::stoi(parts[2]) - 1;
  time.tm_mday = std::stoi(parts[3]);
  time.tm_hour = std::stoi(parts[4]);
  time.tm_min = std::stoi(parts[5]);
  time.tm_sec = std::stoi(parts[6]);
  std::time_t instant = 0;
  if (!parts[8].matched) {
    // A tm_isdst of -1 leaves it to mktime to decide whether daylight saving applies to that local
    // time.
    time.tm_isdst = -1;
    instant = std::mktime(&time);  // no zone: this machine's local time
  } else {
    // timegm reads the fields as UTC. Subtracting the offset then gives the instant:
    // 10:20:30+01:00 becomes 09:20:30 UTC.
    instant = timegm(&time);
    if (parts[9].matched) {
      const long offset = (std::stol(parts[10]) * 60 + std::stol(parts[11])) * 60;
      instant -= parts[9] == "+" ? offset : -offset;
    }
  }
  std::tm utc{};
  gmtime_r(&instant, &utc);
  char text[16];
  // The fraction is dropped; the base carries whole seconds only.
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &utc);
  return text;
}

bool ExplainSignature(const SignatureInputs& inputs, const std::string& signKey,
                      const std::function<std::string(const std::string&)>& sha3, std::ostream& out) {
  // A bad timestamp throws before anything is printed.
  const std::string time = SignatureTime(inputs.timestamp);
  out << "The signature base is requestId + time + signing key";
  if (!inputs.items.empty()) out << " + one operation hash per document, in index order";
  out << ", joined with nothing between them:\n\n";
  out << "  requestId    " << inputs.requestId << "  (" << inputs.requestId.size() << " characters)\n";
  out << "  time         " << time << "  (UTC, to the second, from the timestamp " << inputs.timestamp << ")\n";
  out << "  signing key  " << Masked(signKey) << "  (" << signKey.size() << " characters)\n";
  // base holds the real key and shownBase holds the mask; both get the same hashes, so they differ
  // only in the key.
  std::string base = inputs.requestId + time + signKey;
  std::string shownBase = inputs.requestId + time + Masked(signKey);
  for (std::size_t i = 0; i < inputs.items.size(); ++i) {
    const auto& [operation, base64] = inputs.items[i];
    // The operation name is directly followed by the base64 text, as in "CREATE" plus the
    // document's base64.
    const std::string input = operation + base64;
    const std::string hash = sha3(input);
    out << "  hash " << i + 1 << "       " << hash << "\n"
        << "               SHA3-512 of the operation name and the document's base64 text, " << input.size()
        << " characters: " << Start(input) << "\n";
    // The hash is appended as the hex text that sha3 returned.
    base += hash;
    shownBase += hash;
  }
  const std::string signature = sha3(base);
  out << "\nSignature base (key masked): " << shownBase << "\n";
  out << "Request signature, the SHA3-512 of the base in upper-case hex (cryptoType SHA3-512):\n  " << signature
      << "\n";
  out << "\nThe time in the base is UTC: " << time << ". Writing a local time there instead (this machine's "
      << "local time of the same instant is " << LocalSignatureTime(inputs.timestamp)
      << ") is the most common cause of INVALID_REQUEST_SIGNATURE: the base's time must be the header's timestamp, "
         "written in UTC.\n";
  // A timestamp without a zone was read as local time in SignatureTime, so the user is warned.
  if (!HasZone(inputs.timestamp)) {
    out << "The timestamp " << inputs.timestamp
        << " names no zone; it was taken as this machine's local time. The service takes timestamps in UTC "
           "only, ending in Z.\n";
  }
  // Inputs built from files carry no signature; there is nothing to compare and the result counts
  // as a match.
  if (!inputs.signatureInRequest) return true;
  // An exact string comparison, so a difference in letter case counts as a different signature.
  const bool same = *inputs.signatureInRequest == signature;
  out << "\nThe request carries " << *inputs.signatureInRequest << ": "
      << (same ? "the same signature. If the service still refuses it, compare its signing key with yours."
               : "a DIFFERENT signature. Compare the parts above with how it was made.")
      << "\n";
  return same;
}

}  // namespace kelvo::cli
