// The service's own invoice samples read as InvoiceData and, written back,
// say the same and stay valid.
#include <gtest/gtest.h>

#include <filesystem>

#include "documents/DocumentNodes.h"
#include "support/ApiSchema.h"
#include "support/TestPaths.h"

namespace kelvo::test {
namespace {

TEST(DocumentSamples, EveryApi3InvoiceSampleReadsAndWritesBackUnchanged) {
  const ApiSchema* schema = SharedApiSchema("api-3.0");
  if (schema == nullptr) GTEST_SKIP() << "the shared schemas are not beside this clone";
  int samples = 0;
  for (const auto& entry : std::filesystem::directory_iterator(*SharedDir() / "schemas/samples-3.0/data")) {
    if (entry.path().extension() != ".xml") continue;
    SCOPED_TRACE(entry.path().filename().string());
    ++samples;
    const std::string original = ReadFile(entry.path());
    const std::string written = Rewritten("3.0", original);
    EXPECT_EQ(DocumentNodesOf(written), DocumentNodesOf(original));
    EXPECT_EQ(schema->Validate(written), "") << written;
  }
  EXPECT_EQ(samples, 30);
}

}  // namespace
}  // namespace kelvo::test
