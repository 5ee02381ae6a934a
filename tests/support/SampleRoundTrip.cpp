/*
 * Runs every .xml file of one folder through a round trip: validate the sample, pick the class by
 * the root element's local name, read it, write it back, then validate the output and compare its
 * element sequence. The folder is not searched recursively.
 */
#include "support/SampleRoundTrip.h"

#include <gtest/gtest.h>

#include "api/xml/MessageReader.h"
#include "api/xml/MessageWriter.h"
#include "support/TestPaths.h"

namespace kelvo::test {

int ExpectSamplesRoundTrip(const std::filesystem::path& samples, const ApiSchema& schema,
                           const RootClassOf& rootClassOf, const ExpectedSequenceOf& expectedSequenceOf) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(samples)) {
    if (entry.path().extension() != ".xml") continue;
    SCOPED_TRACE(entry.path().filename().string());
    ++count;
    const std::string original = ReadFile(entry.path());
    EXPECT_EQ(schema.Validate(original), "") << "the sample itself";
    // ElementsOf throws on text that is not well-formed. Otherwise the sequence holds at least the
    // root, so front() exists.
    const std::string rootName = ElementsOf(original).front().second;
    const auto object = api::xml::ReadMessage(original, rootClassOf(rootName));
    const std::string written = api::xml::WriteMessage(*object);
    EXPECT_EQ(schema.Validate(written), "") << written;
    EXPECT_EQ(ElementsOf(written), expectedSequenceOf(original)) << written;
  }
  // A count of 0 means the folder held no .xml file; callers can check for that.
  return count;
}

}  // namespace kelvo::test
