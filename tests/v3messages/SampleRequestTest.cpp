// The service's own sample requests read as their classes and, written back,
// are still valid and have the same elements in the same order.
#include <gtest/gtest.h>

#include "SchemaFixture.h"
#include "TypicalMessages.h"
#include "support/SampleRoundTrip.h"
#include "support/TestPaths.h"

namespace kelvo::test::v3 {
namespace {

constexpr auto RequestClass =
    RootClassNamed<api::TokenExchangeRequest, api::ManageInvoiceRequest, api::ManageAnnulmentRequest,
                   api::QueryTransactionStatusRequest, api::QueryTransactionListRequest, api::QueryTaxpayerRequest,
                   api::QueryInvoiceDataRequest, api::QueryInvoiceCheckRequest, api::QueryInvoiceDigestRequest,
                   api::QueryInvoiceChainDigestRequest>;

TEST(V3SampleRequests, ReadWriteBackValidWithTheSameElementSequence) {
  KELVO_REQUIRE_SCHEMA(schema);
  const auto samples = *SharedDir() / "schemas" / "samples-3.0";
  EXPECT_GT(ExpectSamplesRoundTrip(samples, *schema, RequestClass), 0) << "no samples in " << samples;
}

}  // namespace
}  // namespace kelvo::test::v3
