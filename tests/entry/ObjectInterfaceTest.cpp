// The object interface over communicator handles, called through dlopen.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "EntryLibrary.h"
#include "support/HostFolder.h"

namespace {

using kelvo::test::HostFolder;
using kelvo::test::Library;
using kelvo::test::Take;
using kelvo::test::WorkingFolder;

// True when part occurs anywhere in text.
bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A communicator handle released at the end of the scope.
class Handle {
 public:
  // Create may return null; the tests that use this class check get().
  Handle() : handle_(Library().KelvoV3Communicator_Create(nullptr)) {}
  ~Handle() { Library().KelvoV3Communicator_Destroy(handle_); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  KelvoV3Communicator* get() const { return handle_; }

 private:
  KelvoV3Communicator* handle_;
};

// The SHA-512 digest of empty input in upper-case hex, as returned for "" and for null text below.
constexpr const char* kEmptySha512 =
    "CF83E1357EEFB8BDF1542850D66D8007D620E4050B5715DC83F4A921D36CE9CE"
    "47D0D13C5D85F2B0FF8318D2877EEC2F63B931BD47417A81A538327AF927DA3E";
// The SHA3-512 digest of empty input in the same form, as returned for null text below.
constexpr const char* kEmptySha3_512 =
    "A69F73CCA23A9AC5C8B567DC185A756E97C982164FE25859E0D1DCC1475C80A6"
    "15B2123AF1F5F94C11E3E9402C3AC558F500199D95B6D3E301758586281DCD26";

// Query parameters for a January 2021 issue-date range; the log check looks for both dates.
const char* const kParams =
    "<invoiceQueryParams xmlns=\"http://schemas.nav.gov.hu/OSA/3.0/api\">"
    "<mandatoryQueryParams><invoiceIssueDate><dateFrom>2021-01-01</dateFrom>"
    "<dateTo>2021-01-31</dateTo></invoiceIssueDate></mandatoryQueryParams>"
    "</invoiceQueryParams>";

TEST(ObjectInterface, CreationWithoutConfigurationReportsWhy) {
  const auto& lib = Library();
  const WorkingFolder withoutConfiguration;
  // Starts non-null, so a set error pointer shows that Create wrote the reason into it.
  char* errorText = reinterpret_cast<char*>(1);
  EXPECT_EQ(lib.KelvoV3Communicator_Create(&errorText), nullptr);
  const auto error = Take(lib, errorText);
  ASSERT_TRUE(error);
  EXPECT_TRUE(Contains(*error, "Kelvo.Communication.dll.config")) << *error;
  // A null error pointer is allowed; creation still fails, just without a reason.
  EXPECT_EQ(lib.KelvoV3Communicator_Create(nullptr), nullptr);
}

// A host whose working folder is not its own names its configuration file.
TEST(ObjectInterface, CreationFromANamedConfigurationFile) {
  const auto& lib = Library();
  HostFolder host;
  const std::filesystem::path named = host / "service.config";
  std::filesystem::rename(host.ConfigurationPath(), named);
  EXPECT_EQ(lib.KelvoV3Communicator_Create(nullptr), nullptr);  // the working folder has none

  KelvoV3Communicator* handle = lib.KelvoV3Communicator_CreateFromFile(named.c_str(), nullptr);
  ASSERT_NE(handle, nullptr) << kelvo::test::LastError(lib).value_or("");
  // A handle created from the named file works like one created from the default configuration.
  EXPECT_EQ(Take(lib, lib.KelvoV3Communicator_GenerateSHA512Hash(handle, "")), kEmptySha512);
  // A failure is logged where the named file's loggerPath says.
  EXPECT_EQ(Take(lib, lib.KelvoV3Communicator_GenerateRequestSignature(handle, "R", "no time", "k")),
            std::nullopt);
  // The failure went to the log given by the named file's loggerPath, which is the host folder's
  // log.
  EXPECT_TRUE(Contains(host.Log(), "no time")) << host.Log();
  lib.KelvoV3Communicator_Destroy(handle);
  // The V2 generation accepts the same file through its own CreateFromFile.
  KelvoV2Communicator* v2 = lib.KelvoV2Communicator_CreateFromFile(named.c_str(), nullptr);
  EXPECT_NE(v2, nullptr) << "every generation's object interface has it";
  lib.KelvoV2Communicator_Destroy(v2);

  const struct {
    const char* path;
    const char* reason;
  } refused[] = {{nullptr, "configPath"},
                 {"/nonexistent-kelvo/service.config", "/nonexistent-kelvo/service.config"}};
  for (const auto& [path, reason] : refused) {
    char* errorText = nullptr;
    EXPECT_EQ(lib.KelvoV3Communicator_CreateFromFile(path, &errorText), nullptr);
    const auto error = Take(lib, errorText);
    ASSERT_TRUE(error);
    EXPECT_TRUE(Contains(*error, reason)) << *error;
  }
}

TEST(ObjectInterface, HandlesThatAreNotLiveAreRefused) {
  const auto& lib = Library();
  HostFolder host;
  // A pointer value that no Create call returned; it must be refused instead of used.
  auto* forged = reinterpret_cast<KelvoV3Communicator*>(static_cast<uintptr_t>(0xdeadbeef));
  EXPECT_EQ(Take(lib, lib.KelvoV3Communicator_GenerateSHA512Hash(forged, "x")), std::nullopt);
  EXPECT_TRUE(kelvo::test::LastError(lib));
  EXPECT_EQ(Take(lib, lib.KelvoV3Communicator_GenerateSHA512Hash(nullptr, "x")), std::nullopt);
  // Destroy ignores both a null handle and a forged one.
  lib.KelvoV3Communicator_Destroy(nullptr);
  lib.KelvoV3Communicator_Destroy(forged);

  KelvoV3Communicator* handle = lib.KelvoV3Communicator_Create(nullptr);
  ASSERT_NE(handle, nullptr);
  EXPECT_TRUE(Take(lib, lib.KelvoV3Communicator_GenerateSHA512Hash(handle, "x")));
  lib.KelvoV3Communicator_Destroy(handle);
  // After Destroy the same pointer counts as not live and is refused.
  EXPECT_EQ(Take(lib, lib.KelvoV3Communicator_GenerateSHA512Hash(handle, "x")), std::nullopt);
  lib.KelvoV3Communicator_Destroy(handle);  // twice is harmless
}

TEST(ObjectInterface, DigestsAndRequestSignatures) {
  const auto& lib = Library();
  HostFolder host;
  Handle c;
  ASSERT_NE(c.get(), nullptr);
  EXPECT_EQ(Take(lib, lib.KelvoV3Communicator_GenerateSHA512Hash(c.get(), "")), kEmptySha512);
  // Null text is hashed as empty text.
  EXPECT_EQ(Take(lib, lib.KelvoV3Communicator_GenerateSHA512Hash(c.get(), nullptr)), kEmptySha512);
  EXPECT_EQ(Take(lib, lib.KelvoV3Communicator_GenerateSHA3_512Hash(c.get(), nullptr)),
            kEmptySha3_512);

  const auto digestOf = [&](const char* text) {
    return Take(lib, lib.KelvoV3Communicator_GenerateSHA3_512Hash(c.get(), text));
  };
  // The fraction of the second is dropped, and an offset time is converted to UTC.
  for (const char* time : {"2020-07-01T10:20:30.999Z", "2020-07-01T12:20:30+02:00"}) {
    EXPECT_EQ(Take(lib, lib.KelvoV3Communicator_GenerateRequestSignature(c.get(), "RID", time,
                                                                          "key")),
              digestOf("RID20200701102030key"))
        << time;
  }
  // An empty item list signs the same as no items.
  const char* none[] = {nullptr};
  EXPECT_EQ(Take(lib, lib.KelvoV3Communicator_GenerateRequestSignatureWithItems(
                          c.get(), "RID", "2020-07-01T10:20:30Z", "key", none)),
            digestOf("RID20200701102030key"));
  // Items are appended in order after the key.
  const char* items[] = {"A", "B", nullptr};
  EXPECT_EQ(Take(lib, lib.KelvoV3Communicator_GenerateRequestSignatureWithItems(
                          c.get(), "RID", "2020-07-01T10:20:30Z", "key", items)),
            digestOf("RID20200701102030keyAB"));

  // A missing list, a missing or unreadable time: contained failures.
  EXPECT_EQ(Take(lib, lib.KelvoV3Communicator_GenerateRequestSignatureWithItems(
                          c.get(), "RID", "2020-07-01T10:20:30Z", "key", nullptr)),
            std::nullopt);
  // Null, empty, not a date at all, and month 13: each fails and sets a last error.
  for (const char* time : {static_cast<const char*>(nullptr), "", "yesterday", "2020-13-01T00:00:00Z"}) {
    EXPECT_EQ(Take(lib, lib.KelvoV3Communicator_GenerateRequestSignature(c.get(), "R", time, "k")),
              std::nullopt);
    EXPECT_TRUE(kelvo::test::LastError(lib)) << (time ? time : "null");
  }
}

TEST(ObjectInterface, LoggerWritesOneEntryOrReportsFailure) {
  const auto& lib = Library();
  HostFolder host;
  Handle c;
  const auto path = (host.Path() / "own.log").string();
  EXPECT_EQ(lib.KelvoV3Communicator_Logger(c.get(), "first entry", path.c_str(), 0), 1);
  // One call writes one entry ending in CR LF.
  EXPECT_EQ(kelvo::test::ReadFile(path), "first entry\r\n");
  // A path in a folder that does not exist, or no path at all, makes the logger return 0.
  EXPECT_EQ(lib.KelvoV3Communicator_Logger(c.get(), "x", "/nonexistent-kelvo/own.log", 0), 0);
  EXPECT_EQ(lib.KelvoV3Communicator_Logger(c.get(), "x", nullptr, 0), 0);
}

// Each operation builds and logs its own request, so each is reached with its
// arguments; the digest query carries the parameters read from XML text.
TEST(ObjectInterface, EveryOperationIsReached) {
  const auto& lib = Library();
  HostFolder host;
  Handle c;
  ASSERT_NE(c.get(), nullptr);
  const char* ops[] = {"CREATE", nullptr};
  const char* docs[] = {"<InvoiceData/>", nullptr};
  const char* annulOps[] = {"ANNUL", nullptr};
  const char* annulDocs[] = {"<InvoiceAnnulment/>", nullptr};
  const auto& l = lib;
  // Placeholder credentials; the results are dropped, because only the logged requests and the
  // last error matter here.
  Take(l, l.KelvoV3Communicator_TokenExchangeOperation(c.get(), "R1", "l", "p", "1", "s", "k", nullptr));
  Take(l, l.KelvoV3Communicator_ManageInvoiceOperation(c.get(), "R2", "l", "p", "1", "s", "k", "t",
                                                       ops, docs, nullptr));
  Take(l, l.KelvoV3Communicator_QueryInvoiceStatusOperation(c.get(), "R3", "l", "p", "1", "s", "k",
                                                            "TX", 1, nullptr));
  Take(l, l.KelvoV3Communicator_ManageAnnulmentOperation(c.get(), "R4", "l", "p", "1", "s", "k", "t",
                                                         annulOps, annulDocs, nullptr));
  Take(l, l.KelvoV3Communicator_QueryTaxpayerOperation(c.get(), "R5", "l", "p", "1", "s", "k", "",
                                                       nullptr, "22222222"));
  Take(l, l.KelvoV3Communicator_QueryInvoiceDataOperation(c.get(), "R6", "l", "p", "1", "s", nullptr,
                                                          "INV-1", "OUTBOUND", nullptr, -1));
  Take(l, l.KelvoV3Communicator_QueryInvoiceDigestOperation(c.get(), "R7", "l", "p", "1", "s", nullptr,
                                                            "OUTBOUND", 3, kParams));
  // Every request was sent: the last call failed only in the transport.
  EXPECT_TRUE(Contains(kelvo::test::LastError(l).value_or(""), "ConnectFailure"));
  const std::string log = host.Log();
  // Each request's name must be in the log, and also the invoice number, the two dates and page 3
  // from the digest query.
  for (const char* request :
       {"TokenExchangeRequest", "ManageInvoiceRequest", "QueryTransactionStatusRequest",
        "ManageAnnulmentRequest", "QueryTaxpayerRequest", "QueryInvoiceDataRequest",
        "QueryInvoiceDigestRequest", "INV-1", "dateFrom>2021-01-01<", "dateTo>2021-01-31<",
        "page>3<"}) {
    EXPECT_TRUE(Contains(log, request)) << request;
  }

  // Parameters that are no such element fail the call before anything is sent.
  for (const char* bad : {"not xml", "<somethingElse/>"}) {
    EXPECT_EQ(Take(l, l.KelvoV3Communicator_QueryInvoiceDigestOperation(
                          c.get(), "R8", "l", "p", "1", "s", nullptr, "OUTBOUND", 1, bad)),
              std::nullopt);
    EXPECT_TRUE(kelvo::test::LastError(l)) << bad;
  }
  // No parameters at all: the request goes without them.
  Take(l, l.KelvoV3Communicator_QueryInvoiceDigestOperation(c.get(), "R9", "l", "p", "1", "s",
                                                            nullptr, "OUTBOUND", 1, nullptr));
  EXPECT_TRUE(Contains(kelvo::test::LastError(l).value_or(""), "ConnectFailure"));
}

// Four threads hash in a loop while the main thread destroys the handle; a call that began after
// Destroy returned must get null.
TEST(ObjectInterface, DestroyingAHandleInUseLetsRunningCallsFinish) {
  const auto& lib = Library();
  HostFolder host;
  KelvoV3Communicator* handle = lib.KelvoV3Communicator_Create(nullptr);
  ASSERT_NE(handle, nullptr);
  std::atomic<bool> destroyed{false};
  std::atomic<int> afterDestroy{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        // The flag is read before the call, and destroyed is set only after Destroy returns, so a
        // true reading means this call began after destruction.
        const bool wasDestroyed = destroyed;
        char* result = lib.KelvoV3Communicator_GenerateSHA3_512Hash(handle, "text");
        if (wasDestroyed && result != nullptr) ++afterDestroy;
        // Called for null results as well as real ones.
        lib.ReleaseResultString(result);
      }
    });
  }
  // A short pause, so some calls are already running when Destroy comes.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  lib.KelvoV3Communicator_Destroy(handle);
  destroyed = true;
  for (auto& thread : threads) thread.join();
  // Calls that were already running may succeed; none that started afterwards may.
  EXPECT_EQ(afterDestroy, 0);
}

}  // namespace
