// The committed API 2.0 message classes are exactly what the generator makes
// of the schemas.
#include <gtest/gtest.h>

#include "support/GeneratedSources.h"
#include "support/TestPaths.h"

namespace kelvo::test {
namespace {

TEST(V2GeneratedSources, MatchTheGeneratorOutput) {
  if (const auto skip = CompareWithGeneratorOutput("generate_v2.py", SourceDir() / "src" / "api" / "v2")) {
    GTEST_SKIP() << *skip;
  }
}

}  // namespace
}  // namespace kelvo::test
