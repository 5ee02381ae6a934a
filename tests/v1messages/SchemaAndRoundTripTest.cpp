// Every API 1.x request class written with typical content is valid by the
// schema of its request version (1.0 or 1.1); every answer class is valid by
// the 1.1 schema and survives write, read, write with the identical text.
#include <gtest/gtest.h>

#include <optional>

#include "TypicalMessages.h"
#include "api/xml/MessageReader.h"
#include "api/xml/MessageWriter.h"
#include "support/ApiSchema.h"

namespace kelvo::test::v1 {
namespace {

// The schema set of a request version, or a skip when this clone has none.
#define KELVO_REQUIRE_SCHEMA(schema, folder)                                         \
  const ::kelvo::test::ApiSchema* schema = ::kelvo::test::SharedApiSchema(folder); \
  if (schema == nullptr) GTEST_SKIP() << "../shared/schemas is absent in this clone"

struct VersionCase {
  api::RequestVersionType version;
  std::string valid;                   // the schema folder that accepts the requests
  std::optional<std::string> invalid;  // one that refuses them, by their request version
};

std::ostream& operator<<(std::ostream& out, const VersionCase& c) { return out << c.valid; }

class V1RequestsByVersion : public ::testing::TestWithParam<VersionCase> {};

// Version 1.1 of the schema accepts the request version "1.0" too; version
// 1.0 knows no "1.1".
TEST_P(V1RequestsByVersion, AreValidByTheSchemaOfTheirRequestVersion) {
  KELVO_REQUIRE_SCHEMA(valid, GetParam().valid);
  const ApiSchema* invalid = GetParam().invalid ? SharedApiSchema(*GetParam().invalid) : nullptr;
  for (const auto& request : TypicalRequests(GetParam().version)) {
    SCOPED_TRACE(request.name);
    const std::string text = xml::WriteMessage(*request.make());
    EXPECT_EQ(valid->Validate(text), "") << text;
    if (invalid != nullptr) {
      EXPECT_NE(invalid->Validate(text), "") << text;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, V1RequestsByVersion,
                         ::testing::Values(VersionCase{api::RequestVersionType::Item10, "api-1.0", std::nullopt},
                                           VersionCase{api::RequestVersionType::Item11, "api-1.1", "api-1.0"}));

TEST(V1Requests, ReadBackAsTheirClassAndWriteTheSameText) {
  for (const auto& request : TypicalRequests()) {
    SCOPED_TRACE(request.name);
    const auto object = request.make();
    const std::string text = xml::WriteMessage(*object);
    EXPECT_EQ(xml::WriteMessage(*xml::ReadMessage(text, object->GetClassInfo())), text);
  }
}

TEST(V1Answers, TypicalContentIsValidBySchema) {
  KELVO_REQUIRE_SCHEMA(schema, "api-1.1");
  for (const auto& answer : TypicalAnswers()) {
    SCOPED_TRACE(answer.name);
    const std::string text = xml::WriteMessage(*answer.make());
    EXPECT_EQ(schema->Validate(text), "") << text;
  }
}

TEST(V1Answers, RoundTripGivesTheIdenticalText) {
  for (const auto& answer : TypicalAnswers()) {
    SCOPED_TRACE(answer.name);
    const auto object = answer.make();
    const std::string first = xml::WriteMessage(*object);
    const auto read = xml::ReadMessage(first, object->GetClassInfo());
    ASSERT_EQ(&read->GetClassInfo(), &object->GetClassInfo());
    EXPECT_EQ(xml::WriteMessage(*read), first);
  }
}

}  // namespace
}  // namespace kelvo::test::v1
