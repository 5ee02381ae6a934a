// regsvr32 registers the three classes as COM hosts find them: by ProgID,
// in-process, ThreadingModel "Both"; regsvr32 /u removes them again.
#include <gtest/gtest.h>

#include "ComTestSupport.h"

namespace kelvo::test::com {
namespace {

// Reads a REG_SZ under HKEY_CLASSES_ROOT, the key's default value when value is null; any failure,
// including a missing key, gives "(absent)", so the tests can compare against that marker. size is
// in bytes: 1024 wide characters are 2048 bytes.
std::wstring RegistryText(const std::wstring& key, const wchar_t* value = nullptr) {
  wchar_t text[1024] = {};
  DWORD size = sizeof text;
  if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), value, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS) {
    return L"(absent)";
  }
  return text;
}

// Braced form, 38 characters plus the terminator, which fits in 40.
std::wstring GuidText(const GUID& id) {
  wchar_t text[40] = {};
  StringFromGUID2(id, text, 40);
  return text;
}

struct Registered {
  const wchar_t* progId;
  CLSID classId;
};

// Each ProgID with the CLSID it must resolve to, in both directions.
const Registered kClasses[] = {
    {L"Communication.v3.Communicator", __uuidof(V3Communicator)},
    {L"Communication.v2.Communicator", __uuidof(V2Communicator)},
    {L"Communication.Communicator", __uuidof(LegacyCommunicator)},
};

TEST(ComRegistration, EveryClassIsFoundByItsProgIdAsAnInProcessServerForAnyThread) {
  RegisterLibraryOnce();
  for (const Registered& registered : kClasses) {
    SCOPED_TRACE(Narrow(registered.progId));
    const std::wstring classKey = L"CLSID\\" + GuidText(registered.classId);
    EXPECT_EQ(RegistryText(std::wstring(registered.progId) + L"\\CLSID"), GuidText(registered.classId));
    EXPECT_EQ(RegistryText(classKey + L"\\ProgID"), registered.progId);
    EXPECT_EQ(RegistryText(classKey + L"\\InprocServer32", L"ThreadingModel"), L"Both");
    const std::wstring server = RegistryText(classKey + L"\\InprocServer32");
    // Compared ignoring case, because the registered path may differ in case from LibraryPath.
    EXPECT_EQ(CompareStringOrdinal(server.c_str(), -1, LibraryPath().c_str(), -1, TRUE), CSTR_EQUAL)
        << Narrow(server);
    CLSID found{};
    EXPECT_EQ(CLSIDFromProgID(registered.progId, &found), S_OK);
    EXPECT_TRUE(found == registered.classId);
  }
}

// Ends by registering again, because RegisterLibraryOnce will not run a second time in this
// process and later tests need the classes.
TEST(ComRegistration, UnregisteringRemovesTheClassesAndRegisteringAgainRestoresThem) {
  RegisterLibraryOnce();
  std::string output;
  ASSERT_EQ(RunProgram(L"regsvr32 /u /s \"" + LibraryPath() + L"\"", &output), 0u) << output;
  for (const Registered& registered : kClasses) {
    EXPECT_EQ(RegistryText(std::wstring(registered.progId) + L"\\CLSID"), L"(absent)") << Narrow(registered.progId);
    EXPECT_EQ(RegistryText(L"CLSID\\" + GuidText(registered.classId) + L"\\InprocServer32"), L"(absent)");
  }
  ASSERT_EQ(RunProgram(L"regsvr32 /s \"" + LibraryPath() + L"\"", &output), 0u) << output;
  EXPECT_EQ(RegistryText(L"Communication.v3.Communicator\\CLSID"), GuidText(__uuidof(V3Communicator)));
}

}  // namespace
}  // namespace kelvo::test::com
