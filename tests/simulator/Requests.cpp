/*
 * Builds signed request XML for the simulator tests in the API 3.0/2.0 form and in the API 1.x
 * form, and reads the XML answers back. Request and LegacyRequest both assemble a header, a user
 * block with the password hash and request signature, a fixed software block and the caller's
 * body. Submission and LegacySubmission first load envelope.operationHashes with one value per
 * item and then pass the envelope on, so the signature covers the items. That signature is
 * SHA3-512 for 3.0/2.0 and SHA-512 for 1.x. ElementText, ElementTexts and RootName parse answers
 * with libxml2 and match elements by local name only.
 */
#include "Requests.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <atomic>
#include <ctime>
#include <memory>
#include <stdexcept>

namespace kelvo::test::simulator {
namespace {

// Writes two uppercase hex digits per byte, high nibble first; for example, byte 0xAB becomes
// "AB".
std::string Hex(const unsigned char* bytes, unsigned length) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned i = 0; i < length; ++i) {
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 15]);
  }
  return out;
}

// EVP_Digest sets length to the digest size, so SHA-512 gives 64 bytes and 128 hex characters. Any
// failure throws.
std::string Digest(const EVP_MD* md, std::string_view bytes) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), out, &length, md, nullptr) != 1) throw std::runtime_error("digest failed");
  return Hex(out, length);
}

std::string Format(std::chrono::system_clock::time_point time, const char* pattern) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm parts{};
  // gmtime_r makes every formatted time UTC, whatever the machine's local time zone is.
  gmtime_r(&seconds, &parts);
  char text[64];
  std::strftime(text, sizeof text, pattern, &parts);
  return text;
}

}  // namespace

std::string Sha512Hex(std::string_view bytes) { return Digest(EVP_sha512(), bytes); }
std::string Sha3_512Hex(std::string_view bytes) { return Digest(EVP_sha3_512(), bytes); }

std::string Base64(std::string_view bytes) {
  // Base64 needs 4 characters per started group of 3 bytes, plus one byte for the NUL that
  // EVP_EncodeBlock writes. For 17 bytes that is 4*6+1 = 25, and n comes back as 24, so the resize
  // drops the NUL.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string FromBase64(std::string_view text) {
  // Decoded output is never longer than the input text, so this buffer is always large enough.
  std::string out(text.size(), '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) throw std::runtime_error("not base64");
  std::size_t size = static_cast<std::size_t>(n);
  if (text.size() >= 1 && text.back() == '=') --size;  // EVP_DecodeBlock counts the fill as zero bytes
  // For example, "QQ==" is counted as 3 bytes; the two '=' signs bring it down to 1.
  if (text.size() >= 2 && text[text.size() - 2] == '=') --size;
  out.resize(size);
  return out;
}

std::string AesEcbDecrypt(std::string_view key, std::string_view ciphertext) {
  // A 16-byte key selects AES-128 and a 24-byte key selects AES-192. Any other length falls
  // through to AES-256.
  const EVP_CIPHER* cipher = key.size() == 16 ? EVP_aes_128_ecb() : key.size() == 24 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
  // The unique_ptr frees the context on every path, including the throw below.
  std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  std::string out(ciphertext.size() + 32, '\0');
  int written = 0;
  int final = 0;
  auto* buffer = reinterpret_cast<unsigned char*>(out.data());
  // ECB takes no IV. DecryptFinal checks the padding and removes it, so a ciphertext with the
  // wrong length, a wrong key or bad padding throws.
  if (EVP_DecryptInit_ex(context.get(), cipher, nullptr, reinterpret_cast<const unsigned char*>(key.data()), nullptr) != 1 ||
      EVP_DecryptUpdate(context.get(), buffer, &written, reinterpret_cast<const unsigned char*>(ciphertext.data()),
                        static_cast<int>(ciphertext.size())) != 1 ||
      EVP_DecryptFinal_ex(context.get(), buffer + written, &final) != 1) {
    throw std::runtime_error("decryption failed (wrong key or padding)");
  }
  // The plaintext length once the padding is gone; for example, 64 ciphertext bytes whose last
  // block is all padding give 48 bytes.
  out.resize(static_cast<std::size_t>(written + final));
  return out;
}

std::string NewRequestId() {
  static std::atomic<unsigned> counter{0};
  // The time in seconds separates runs, and the atomic counter separates ids made within the same
  // second in one process.
  return "RIDTEST" + std::to_string(std::time(nullptr)) + "N" + std::to_string(++counter);
}

namespace {

// The software block every test request carries (in the api namespace of its
// generation, the default namespace of the request).
constexpr const char* kSoftwareBlock =
    "<software><softwareId>KELVOTEST000000001</softwareId><softwareName>simulator test</softwareName>"
    "<softwareOperation>LOCAL_SOFTWARE</softwareOperation><softwareMainVersion>1.0</softwareMainVersion>"
    "<softwareDevName>Kelvo</softwareDevName><softwareDevContact>dev@kelvo.invalid</softwareDevContact>"
    "<softwareDevCountryCode>HU</softwareDevCountryCode></software>";

// The header's "yyyy-MM-ddTHH:mm:ss.fffZ".
std::string HeaderTime(std::chrono::system_clock::time_point time) {
  // Only the millisecond remainder is kept; for example, an epoch time ending in 123 ms gives
  // ".123Z".
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count() % 1000;
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%03dZ", static_cast<int>(millis));
  return Format(time, "%Y-%m-%dT%H:%M:%S") + fraction;
}

// Request identifier, UTC time to the second, signing key, per-item values.
std::string SignatureBase(const Envelope& envelope) {
  // The timestamp has no separators and no milliseconds, so 2020-07-01T10:00:00.500Z contributes
  // "20200701100000".
  std::string base = envelope.requestId + Format(envelope.time, "%Y%m%d%H%M%S") + envelope.user.signKey;
  // The per-item values are appended in item order with no separator. With no items, the base is
  // the id, the time and the key only.
  for (const auto& item : envelope.operationHashes) base += item;
  return base;
}

}  // namespace

std::string Request(std::string_view root, const Envelope& envelope, std::string_view body) {
  // The overrides let tests send a signature or password hash other than the correct one.
  const std::string signature = envelope.signatureOverride.value_or(Sha3_512Hex(SignatureBase(envelope)));
  const std::string passwordHash = envelope.passwordHashOverride.value_or(Sha512Hex(envelope.user.password));
  // The prefix common: names the envelope namespace, which API 2.0 does not
  // have: its envelope is in its api namespace, and its digests carry no
  // algorithm attribute.
  const std::string api = envelope.api2 ? "http://schemas.nav.gov.hu/OSA/2.0/api" : "http://schemas.nav.gov.hu/OSA/3.0/api";
  const std::string common = envelope.api2 ? api : "http://schemas.nav.gov.hu/NTCA/1.0/common";
  const std::string version = envelope.api2 ? "<common:requestVersion>2.0</common:requestVersion>"
                                            : "<common:requestVersion>3.0</common:requestVersion>"
                                              "<common:headerVersion>1.0</common:headerVersion>";
  // The cryptoType attributes appear only outside API 2.0.
  const std::string sha512 = envelope.api2 ? "" : " cryptoType=\"SHA-512\"";
  const std::string sha3 = envelope.api2 ? "" : " cryptoType=\"SHA3-512\"";
  std::string xml = "<" + std::string(root) + " xmlns=\"" + api + "\" xmlns:common=\"" + common + "\">"
                    "<common:header><common:requestId>" + envelope.requestId + "</common:requestId><common:timestamp>" +
                    HeaderTime(envelope.time) + "</common:timestamp>" + version +
                    "</common:header><common:user><common:login>" + envelope.user.login + "</common:login>"
                    "<common:passwordHash" + sha512 + ">" + passwordHash + "</common:passwordHash><common:taxNumber>" +
                    envelope.user.taxNumber + "</common:taxNumber><common:requestSignature" + sha3 + ">" + signature +
                    "</common:requestSignature></common:user>" +
                    kSoftwareBlock;
  // The caller's body goes after the software block, and only then is the root closed.
  xml += body;
  xml += "</" + std::string(root) + ">";
  return xml;
}

// The envelope is taken by value, so clearing and refilling its hashes leaves the caller's copy
// untouched. Each item's signed value is the SHA3-512 of its operation followed by its Base64
// document. Indexes count from 1.
std::string Submission(Envelope envelope, std::string_view token, const std::vector<Item>& items, bool annulment) {
  std::string body = "<exchangeToken>" + std::string(token) + "</exchangeToken>";
  body += annulment ? "<annulmentOperations>" : "<invoiceOperations><compressedContent>false</compressedContent>";
  envelope.operationHashes.clear();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string data = Base64(items[i].document);
    envelope.operationHashes.push_back(Sha3_512Hex(items[i].operation + data));
    const char* element = annulment ? "annulmentOperation" : "invoiceOperation";
    body += std::string("<") + element + "><index>" + std::to_string(i + 1) + "</index><" + element + ">" +
            items[i].operation + "</" + element + ">" + (annulment ? "<invoiceAnnulment>" : "<invoiceData>") + data +
            (annulment ? "</invoiceAnnulment>" : "</invoiceData>") + "</" + element + ">";
  }
  body += annulment ? "</annulmentOperations>" : "</invoiceOperations>";
  return Request(annulment ? "ManageAnnulmentRequest" : "ManageInvoiceRequest", envelope, body);
}

// Starts from crc32's initial value and returns the unsigned checksum as a decimal string.
std::string Crc32Decimal(std::string_view bytes) {
  return std::to_string(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()),
                              static_cast<uInt>(bytes.size())));
}

std::string LegacyRequest(std::string_view root, const Envelope& envelope, std::string_view version,
                          std::string_view body) {
  // Uses SHA-512 where Request uses SHA3-512. The 1.x form also has no common prefix and no
  // cryptoType attributes, and takes its version from the caller.
  const std::string signature = envelope.signatureOverride.value_or(Sha512Hex(SignatureBase(envelope)));
  const std::string passwordHash = envelope.passwordHashOverride.value_or(Sha512Hex(envelope.user.password));
  std::string xml = "<" + std::string(root) + " xmlns=\"http://schemas.nav.gov.hu/OSA/1.0/api\">"
                    "<header><requestId>" + envelope.requestId + "</requestId><timestamp>" +
                    HeaderTime(envelope.time) + "</timestamp><requestVersion>" +
                    std::string(version) + "</requestVersion></header>"
                    "<user><login>" + envelope.user.login + "</login><passwordHash>" + passwordHash +
                    "</passwordHash><taxNumber>" + envelope.user.taxNumber + "</taxNumber><requestSignature>" +
                    signature + "</requestSignature></user>" +
                    kSoftwareBlock;
  xml += body;
  xml += "</" + std::string(root) + ">";
  return xml;
}

std::string LegacySubmission(Envelope envelope, std::string_view version, std::string_view token,
                             const std::vector<Item>& items) {
  // In the 1.x form, each item's signed value is the CRC-32 of its Base64 text, and the document
  // goes into an invoice element.
  std::string body = "<exchangeToken>" + std::string(token) +
                     "</exchangeToken><invoiceOperations><technicalAnnulment>false</technicalAnnulment>"
                     "<compressedContent>false</compressedContent>";
  envelope.operationHashes.clear();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string data = Base64(items[i].document);
    envelope.operationHashes.push_back(Crc32Decimal(data));
    body += "<invoiceOperation><index>" + std::to_string(i + 1) + "</index><operation>" + items[i].operation +
            "</operation><invoice>" + data + "</invoice></invoiceOperation>";
  }
  body += "</invoiceOperations>";
  return LegacyRequest("ManageInvoiceRequest", envelope, version, body);
}

namespace {

using Doc = std::unique_ptr<xmlDoc, void (*)(xmlDoc*)>;

Doc Parse(std::string_view xml) {
  // NONET stops libxml2 from going to the network, and the two silence flags keep parser noise out
  // of test output. Text that is not XML gives a null Doc.
  return Doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "answer.xml", nullptr,
                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE),
             &xmlFreeDoc);
}

// Walks the tree depth-first in document order and matches on the local name, ignoring namespaces,
// so matches nested inside a match are collected as well.
void Collect(xmlNode* node, std::string_view localName, std::vector<xmlNode*>& found) {
  for (; node != nullptr; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    if (localName == reinterpret_cast<const char*>(node->name)) found.push_back(node);
    Collect(node->children, localName, found);
  }
}

std::vector<std::string> Texts(std::string_view xml, std::string_view localName) {
  const Doc doc = Parse(xml);
  // Text that is not XML throws, quoting its first 200 characters.
  if (!doc) throw std::runtime_error("the answer is not XML: " + std::string(xml.substr(0, 200)));
  std::vector<xmlNode*> nodes;
  Collect(xmlDocGetRootElement(doc.get()), localName, nodes);
  std::vector<std::string> texts;
  for (xmlNode* node : nodes) {
    // The content joins all descendant text, so an element with children yields their combined
    // text.
    xmlChar* content = xmlNodeGetContent(node);
    texts.emplace_back(content != nullptr ? reinterpret_cast<const char*>(content) : "");
    xmlFree(content);
  }
  return texts;
}

}  // namespace

std::string ElementText(std::string_view xml, std::string_view localName) {
  const auto texts = Texts(xml, localName);
  // Returns the first match in document order. A missing element and an empty one both give an
  // empty string.
  return texts.empty() ? std::string() : texts.front();
}

std::vector<std::string> ElementTexts(std::string_view xml, std::string_view localName) {
  return Texts(xml, localName);
}

std::string RootName(std::string_view xml) {
  const Doc doc = Parse(xml);
  const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  // Text that cannot be parsed, or a document with no root, gives an empty string instead of
  // throwing.
  if (root == nullptr) return {};
  std::string ns = root->ns != nullptr ? reinterpret_cast<const char*>(root->ns->href) : "";
  // Returns the Clark-style "{namespace}local" form; an element with no namespace gives "{}local".
  return "{" + ns + "}" + reinterpret_cast<const char*>(root->name);
}

}  // namespace kelvo::test::simulator
