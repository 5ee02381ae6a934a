// The committed API 1.x message classes are exactly what the generator makes
// of the schemas.
#include <gtest/gtest.h>

#include "support/GeneratedSources.h"
#include "support/TestPaths.h"

namespace kelvo::test {
namespace {

TEST(V1GeneratedSources, MatchTheGeneratorOutput) {
  if (const auto skip = CompareWithGeneratorOutput("generate_v1.py", SourceDir() / "src" / "api" / "v1")) {
    GTEST_SKIP() << *skip;
  }
}

}  // namespace
}  // namespace kelvo::test
