#pragma once
// The submission workload both builds measure: 100 invoice-like documents of
// 100 KB each submitted through an API 3.0 communicator whose transport
// answers at once (the client-side cost of building, hashing and writing the
// request, log entries included), against SHA3-512 alone over the same base64
// texts, in the same run (target: at most 1.6 times).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "api/xml/values/Base64.h"
#include "communication/v3/Communicator.h"
#include "platform/HttpTransport.h"

namespace kelvo::bench {

using Communicator = Communication::v3::Communicator;
using Clock = std::chrono::steady_clock;

// The technical user of the benchmarks (a simulator is told about it).
inline constexpr const char* kLogin = "kelvobench01";
inline constexpr const char* kPassword = "Bench-Password-1";
inline constexpr const char* kSignKey = "be-1234-56789abcdef01BENCHMARKKEY";
inline constexpr const char* kExchangeKey = "BENCH0123456789X";
inline constexpr const char* kTaxNumber = "12345676";

inline double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// The benchmarks' configuration file: the log and archive given, the software
// block of the benchmark user, the service address and the operation paths
// the benchmark calls (extraKeys).
inline void WriteBenchConfiguration(std::ostream& config, const std::string& loggerPath, const std::string& xmlPath,
                                    const std::vector<std::pair<std::string, std::string>>& extraKeys) {
  auto add = [&](const std::string& key, const std::string& value) {
    config << "    <add key=\"" << key << "\" value=\"" << value << "\" />\n";
  };
  config << "<configuration>\n  <appSettings>\n";
  add("loggerPath", loggerPath);
  add("xmlPath", xmlPath);
  add("cipherMode", "ECB");
  add("softwareId", "KELVO-BENCH-000001");
  add("softwareName", "Kelvo benchmark");
  add("softwareOperation", "LOCAL_SOFTWARE");
  add("softwareMainVersion", "3.0");
  add("softwareDevName", "Kelvo developers");
  add("softwareDevContact", "dev@kelvo.example");
  add("softwareDevCountryCode", "HU");
  add("softwareDevTaxNumber", kTaxNumber);
  for (const auto& [key, value] : extraKeys) add(key, value);
  config << "  </appSettings>\n</configuration>\n";
}

// A communicator whose transport the benchmark chooses.
class BenchCommunicator : public Communicator {
 public:
  using BaseCommunicator::SetHttpTransport;
};

// Answers every post with a fixed submission answer, at once.
class InstantTransport : public platform::HttpTransport {
 public:
  platform::HttpResult Post(const platform::HttpRequest& request, const platform::HttpTransportOptions&) override {
    bodyBytes_ = request.body.size();  // the request is looked at, as a transport would
    platform::HttpResponse response;
    response.statusCode = 200;
    response.reasonPhrase = "OK";
    response.body =
        "<ManageInvoiceResponse xmlns=\"http://schemas.nav.gov.hu/OSA/3.0/api\" "
        "xmlns:common=\"http://schemas.nav.gov.hu/NTCA/1.0/common\"><common:result><common:funcCode>OK"
        "</common:funcCode></common:result><transactionId>BENCH1</transactionId></ManageInvoiceResponse>";
    response.contentLength = static_cast<std::int64_t>(response.body.size());
    return response;
  }

 private:
  std::atomic<std::size_t> bodyBytes_{0};
};

// 100 invoice-like documents of 100 KB each.
inline Communicator::TextList Documents() {
  constexpr std::size_t kCount = 100;
  constexpr std::size_t kSize = 100 * 1024;
  std::vector<std::optional<std::string>> documents;
  for (std::size_t i = 0; i < kCount; ++i) {
    std::string text = "<InvoiceData xmlns=\"http://schemas.nav.gov.hu/OSA/3.0/data\"><invoiceNumber>BENCH-" +
                       std::to_string(i) + "</invoiceNumber><invoiceLines>";
    for (int line = 0; text.size() < kSize - 200; ++line) {
      text += "<line><lineNumber>" + std::to_string(line) +
              "</lineNumber><lineDescription>Szolgáltatás díja</lineDescription></line>";
    }
    text += "</invoiceLines></InvoiceData>";
    text.resize(kSize, ' ');
    documents.emplace_back(std::move(text));
  }
  return documents;
}

inline std::optional<std::string> Submit(const Communicator& communicator, const Communicator::TextList& documents) {
  static std::atomic<int> counter{0};
  // Built before the call like the documents, so that neither is copied into
  // a temporary list on the way in.
  static const Communicator::TextList operations(std::in_place, documents->size(), std::string("CREATE"));
  return communicator.ManageInvoiceOperation("BENCH" + std::to_string(++counter), kLogin, kPassword, kTaxNumber,
                                             kSignKey, kExchangeKey, "TOKEN", operations, documents, std::nullopt);
}

// One submission and the SHA3-512 digests of its operation-hash inputs,
// timed apart. Construct in the working folder whose configuration the
// communicator reads.
class SubmissionVsSha3 {
 public:
  struct Times {
    Clock::duration submission{};
    Clock::duration sha3{};
    bool submitted = false;
  };

  SubmissionVsSha3() : documents_(Documents()) {
    for (const auto& document : *documents_) {
      std::string input = "CREATE";
      api::xml::AppendBase64(input, std::span<const std::uint8_t>(
                                        reinterpret_cast<const std::uint8_t*>(document->data()), document->size()));
      hashInputs_.push_back(std::move(input));
    }
    communicator_.SetHttpTransport(transport_);
  }

  Times RunOnce() {
    Times times;
    const auto start = Clock::now();
    times.submitted = Submit(communicator_, documents_).has_value();
    const auto middle = Clock::now();
    for (const auto& input : hashInputs_) digestBytes_ += communicator_.GenerateSHA3_512Hash(input).size();
    times.submission = middle - start;
    times.sha3 = Clock::now() - middle;
    return times;
  }

 private:
  Communicator::TextList documents_;
  std::vector<std::string> hashInputs_;
  InstantTransport transport_;
  BenchCommunicator communicator_;
  std::size_t digestBytes_ = 0;  // keeps the digests from being optimised away
};

}  // namespace kelvo::bench
