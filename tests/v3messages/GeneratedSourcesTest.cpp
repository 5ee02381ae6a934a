// The committed API 3.0 message classes are exactly what the generator makes
// of the schemas.
#include <gtest/gtest.h>

#include "support/GeneratedSources.h"
#include "support/TestPaths.h"

namespace kelvo::test {
namespace {

TEST(V3GeneratedSources, MatchTheGeneratorOutput) {
  if (const auto skip = CompareWithGeneratorOutput("generate_v3.py", SourceDir() / "src" / "api" / "v3")) {
    GTEST_SKIP() << *skip;
  }
}

}  // namespace
}  // namespace kelvo::test
