/*
 * Builds an in-memory certificate store from a PEM file and checks server certificates against it
 * in place of the system's roots. The constructor reads the file, decodes each BEGIN/END block to
 * DER and adds it to store_. Trusts builds the server's chain with store_ as an extra store,
 * requires the chain's top to be in store_, then runs the SSL policy for the server name with only
 * the unknown-root error ignored. store_ is closed by the destructor, or by the constructor itself
 * when no certificate was added.
 */
#include "platform/windows/CaBundle.h"

#include <winhttp.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/windows/SystemError.h"

namespace kelvo::platform::windows {
namespace {

constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view kEnd = "-----END CERTIFICATE-----";
// 16 MiB.
constexpr std::size_t kMaxBundleBytes = 16u * 1024u * 1024u;

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("the CA bundle " + path + " cannot be read");
  std::ostringstream text;
  text << file.rdbuf();
  std::string content = text.str();
  // The limit is checked only after the whole file has been read into memory.
  if (content.size() > kMaxBundleBytes) throw std::runtime_error("the CA bundle " + path + " is too large");
  return content;
}

// Uses the two-call pattern, a size query and then the decode. It returns an empty vector on
// either failure, which the constructor treats as a block to skip.
std::vector<BYTE> DecodePem(std::string_view block) {
  DWORD size = 0;
  if (!CryptStringToBinaryA(block.data(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                            &size, nullptr, nullptr)) {
    return {};
  }
  std::vector<BYTE> der(size);
  if (!CryptStringToBinaryA(block.data(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER, der.data(),
                            &size, nullptr, nullptr)) {
    return {};
  }
  // The second call reports the bytes actually written, which may be fewer than the size first
  // returned.
  der.resize(size);
  return der;
}

struct ChainFree {
  void operator()(PCCERT_CHAIN_CONTEXT chain) const { CertFreeCertificateChain(chain); }
};

}  // namespace

CaBundle::CaBundle(const std::string& path) {
  const std::string content = ReadFile(path);
  store_ = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, CERT_STORE_CREATE_NEW_FLAG, nullptr);
  if (store_ == nullptr) throw std::runtime_error("a certificate store cannot be created");
  std::size_t count = 0;
  // Each search resumes one past the previous BEGIN, so each block is found once. A BEGIN with no
  // END after it ends the scan.
  for (std::size_t at = content.find(kBegin); at != std::string::npos; at = content.find(kBegin, at + 1)) {
    const std::size_t end = content.find(kEnd, at);
    if (end == std::string::npos) break;
    // The block runs from BEGIN through the end of the END marker, with both headers included.
    const std::vector<BYTE> der = DecodePem(std::string_view(content).substr(at, end + kEnd.size() - at));
    // A duplicate certificate replaces the stored one but still raises count, so count tallies
    // added blocks, not distinct certificates.
    if (!der.empty() && CertAddEncodedCertificateToStore(store_, X509_ASN_ENCODING, der.data(),
                                                         static_cast<DWORD>(der.size()),
                                                         CERT_STORE_ADD_REPLACE_EXISTING, nullptr)) {
      ++count;
    }
  }
  if (count == 0) {
    // A throwing constructor gets no destructor call, so the store is closed here.
    CertCloseStore(store_, 0);
    throw std::runtime_error("the CA bundle " + path + " holds no certificate");
  }
}

CaBundle::~CaBundle() { CertCloseStore(store_, 0); }

bool CaBundle::Trusts(PCCERT_CONTEXT serverCertificate, const std::wstring& serverName, std::string& why) const {
  CERT_CHAIN_PARA chainPara{};
  chainPara.cbSize = sizeof chainPara;
  PCCERT_CHAIN_CONTEXT rawChain = nullptr;
  // Uses the default chain engine, with store_ as an additional store so the bundle's
  // intermediates and roots can be found.
  if (!CertGetCertificateChain(nullptr, serverCertificate, nullptr, store_, &chainPara, 0, nullptr, &rawChain)) {
    why = "the certificate chain cannot be built: " + SystemErrorText(GetLastError());
    return false;
  }
  const std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFree> chain(rawChain);
  // This guard comes before rgpChain[0] and its last element are indexed.
  if (chain->cChain == 0 || chain->rgpChain[0]->cElement == 0) {
    why = "the certificate chain is empty";
    return false;
  }
  // The chain's top must be one of the bundle's certificates: an unknown
  // root is then expected (the bundle is not the system's store), any other
  // fault is not.
  const CERT_SIMPLE_CHAIN& simple = *chain->rgpChain[0];
  PCCERT_CONTEXT top = simple.rgpElement[simple.cElement - 1]->pCertContext;
  // CERT_FIND_EXISTING matches the same certificate. The context it returns must be freed, as is
  // done just below.
  PCCERT_CONTEXT inBundle = CertFindCertificateInStore(store_, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, top, nullptr);
  if (inBundle == nullptr) {
    why = "the server's certificate chain does not end in a certificate of the CA bundle";
    return false;
  }
  CertFreeCertificateContext(inBundle);

  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
  ssl.cbSize = sizeof ssl;
  ssl.dwAuthType = AUTHTYPE_SERVER;
  // An unknown root is ignored because the bundle's root is not in the system store. Other faults,
  // such as a name mismatch or expiry, still come back in status.dwError.
  ssl.fdwChecks = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
  ssl.pwszServerName = const_cast<wchar_t*>(serverName.c_str());
  CERT_CHAIN_POLICY_PARA policyPara{};
  policyPara.cbSize = sizeof policyPara;
  policyPara.dwFlags = CERT_CHAIN_POLICY_ALLOW_UNKNOWN_CA_FLAG;
  policyPara.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof status;
  // The return value tells only whether the check could run; the policy's verdict is in
  // status.dwError.
  if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain.get(), &policyPara, &status)) {
    why = "the certificate chain cannot be checked: " + SystemErrorText(GetLastError());
    return false;
  }
  if (status.dwError != 0) {
    why = "the server's certificate is not valid for this service: " + SystemErrorText(status.dwError);
    return false;
  }
  return true;
}

}  // namespace kelvo::platform::windows
