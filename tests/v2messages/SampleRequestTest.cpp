// The service's own API 2.0 sample requests read as the API 2.0 classes and,
// written back, are still valid by the API 2.0 schema and have the same
// elements in the same order, but for returnOriginalRequest false, which the
// class leaves out as the declared default.
#include <gtest/gtest.h>

#include <algorithm>

#include "api/v2/Messages.h"
#include "support/SampleRoundTrip.h"
#include "support/TestPaths.h"

namespace kelvo::test {
namespace {

namespace api = kelvo::api::v2;

constexpr auto RequestClass =
    RootClassNamed<api::TokenExchangeRequest, api::ManageInvoiceRequest, api::ManageAnnulmentRequest,
                   api::QueryTransactionStatusRequest, api::QueryTransactionListRequest, api::QueryTaxpayerRequest,
                   api::QueryInvoiceDataRequest, api::QueryInvoiceCheckRequest, api::QueryInvoiceDigestRequest,
                   api::QueryInvoiceChainDigestRequest>;

ElementSequence WithoutDefaultReturnOriginalRequest(const std::string& sample) {
  ElementSequence sequence = ElementsOf(sample);
  if (sample.find("<returnOriginalRequest>false</returnOriginalRequest>") != std::string::npos) {
    std::erase(sequence, ElementSequence::value_type{std::string(kelvo::api::xml::ns::ApiV2), "returnOriginalRequest"});
  }
  return sequence;
}

TEST(V2SampleRequests, ReadWriteBackValidWithTheSameElementSequence) {
  const ApiSchema* schema = SharedApiSchema("api-2.0");
  if (schema == nullptr) GTEST_SKIP() << "../shared/schemas is absent in this clone";
  const auto samples = *SharedDir() / "schemas" / "samples-2.0";
  EXPECT_GT(ExpectSamplesRoundTrip(samples, *schema, RequestClass, WithoutDefaultReturnOriginalRequest), 0)
      << "no samples in " << samples;
}

}  // namespace
}  // namespace kelvo::test
