#include "platform/windows/OwnedFile.h"

#include <sddl.h>

#include <vector>

#include "platform/windows/WideText.h"

namespace kelvo::platform::windows {
namespace {

// The calling user's security identifier as text ("S-1-5-21-..."), or
// nothing when the process token cannot tell.
std::wstring CurrentUserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  std::wstring text;
  if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
    wchar_t* sid = nullptr;
    if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
      text = sid;
      LocalFree(sid);
    }
  }
  CloseHandle(token);
  return text;
}

// "Protected, full access for this user": no entries inherited from the
// folder, so other users of a shared folder cannot read the file.
class SecurityDescriptor {
 public:
  SecurityDescriptor() {
    const std::wstring user = CurrentUserSid();
    if (user.empty() || !ConvertStringSecurityDescriptorToSecurityDescriptorW(
                            (L"D:P(A;;FA;;;" + user + L")").c_str(), SDDL_REVISION_1, &descriptor_, nullptr)) {
      descriptor_ = nullptr;  // the file then gets the folder's defaults
    }
  }
  ~SecurityDescriptor() {
    if (descriptor_ != nullptr) LocalFree(descriptor_);
  }
  SecurityDescriptor(const SecurityDescriptor&) = delete;
  SecurityDescriptor& operator=(const SecurityDescriptor&) = delete;
  PSECURITY_DESCRIPTOR Get() const { return descriptor_; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

FileHandle Refuse(OwnedFileRefusal& refusal, std::string what, unsigned long error) {
  refusal = {std::move(what), error};
  return FileHandle(INVALID_HANDLE_VALUE);
}

}  // namespace

FileHandle OpenOwnedFile(const std::string& path, DWORD share, bool singleName, OwnedFileRefusal& refusal) {
  std::wstring widePath;
  try {
    widePath = WideFromUtf8(path);
  } catch (const std::exception&) {
    return Refuse(refusal, "the path is not valid UTF-8", 0);
  }
  const SecurityDescriptor ownerOnly;
  SECURITY_ATTRIBUTES attributes{sizeof attributes, ownerOnly.Get(), FALSE};
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of its target;
  // it is then refused below without a byte written through it.
  FileHandle file(CreateFileW(widePath.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, share, &attributes, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.IsOpen()) {
    const DWORD error = GetLastError();
    return Refuse(refusal, error == ERROR_SHARING_VIOLATION ? "busy" : "cannot be opened", error);
  }
  if (GetFileType(file.Get()) != FILE_TYPE_DISK) return Refuse(refusal, "is not a plain file", 0);
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file.Get(), &information)) {
    return Refuse(refusal, "cannot be examined", GetLastError());
  }
  if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    return Refuse(refusal, "is a reparse point (link or junction); refusing to write through it", 0);
  }
  if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Refuse(refusal, "is not a plain file", 0);
  if (singleName && information.nNumberOfLinks > 1) return Refuse(refusal, "has more than one name (hard link)", 0);
  return file;
}

}  // namespace kelvo::platform::windows
