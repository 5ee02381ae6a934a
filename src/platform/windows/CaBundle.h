#pragma once
// A PEM file of CA certificates the server's chain is checked against, in
// place of the system's trusted roots.
#include <string>

#include "platform/windows/WindowsHeaders.h"

#include <wincrypt.h>

namespace kelvo::platform::windows {

// The certificates of a PEM file in an in-memory store, closed when it goes.
class CaBundle {
 public:
  // Throws std::runtime_error when the file cannot be read or holds no
  // certificate.
  explicit CaBundle(const std::string& path);
  ~CaBundle();
  CaBundle(const CaBundle&) = delete;
  CaBundle& operator=(const CaBundle&) = delete;

  // Whether the server certificate's chain ends in one of the bundle's
  // certificates and the certificate is valid for serverName. When not, the
  // reason is in `why`.
  bool Trusts(PCCERT_CONTEXT serverCertificate, const std::wstring& serverName, std::string& why) const;

 private:
  HCERTSTORE store_ = nullptr;
};

}  // namespace kelvo::platform::windows
