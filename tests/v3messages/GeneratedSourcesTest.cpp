// The committed message classes are exactly what the generator makes of the
// schemas.
#include <gtest/gtest.h>

#include "support/GeneratedSources.h"

namespace kelvo::test {
namespace {

TEST(V3GeneratedSources, MatchTheGeneratorOutput) {
  ExpectCommittedSourcesMatchGenerator("generate_v3.py", "v3");
}

}  // namespace
}  // namespace kelvo::test
