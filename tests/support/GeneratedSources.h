#pragma once
// The check that the committed message classes of a generation are exactly
// what the generator makes of the schemas: nobody edited the generated files
// by hand, and nobody changed the generator or its deviations without
// regenerating.
#include <string_view>

namespace kelvo::test {

// Runs tools/codegen/<generator> over ../shared/schemas into a temporary
// folder and expects src/api/<folder> to hold the same files, and no
// generated file the generator no longer produces. Skips the calling test
// when the shared schemas or python3 are absent.
void ExpectCommittedSourcesMatchGenerator(std::string_view generator, std::string_view folder);

}  // namespace kelvo::test
