// Code that includes <windows.h> through WindowsHeaders.h can use the
// library's own names that Windows defines as macros (the enumerators called
// ERROR, the virtual GetClassInfo): this file compiling is most of the test.
#include "platform/windows/WindowsHeaders.h"

#include <gtest/gtest.h>

#include "api/v1/Api.h"
#include "api/v3/Api.h"

namespace {

TEST(WindowsHeaders, TheLibrarysNamesSurviveWindowsMacros) {
  EXPECT_NE(kelvo::api::v1::FunctionCodeType::ERROR, kelvo::api::v1::FunctionCodeType::OK);
  const kelvo::api::v1::GeneralErrorResponse answer;
  const kelvo::api::xml::MessageObject& object = answer;
  EXPECT_EQ(&object.GetClassInfo(), &kelvo::api::v1::GeneralErrorResponse::Info());
}

}  // namespace
