// A host that links the import library Kelvo.Communication.dll.a with the
// public header, as C and C++ Windows hosts build against the DLL: every
// stdcall reference resolves to its undecorated export.
#include <gtest/gtest.h>

#include <objbase.h>

#include <string>

#include "Kelvo/Communication.h"

namespace {

TEST(LinkedHost, CallsResolveThroughTheImportLibrary) {
  EXPECT_STREQ(KelvoVersion(), KELVO_EXPECTED_VERSION);
  // No configuration in the test's folder: a clean failure with its reason.
  EXPECT_EQ(TokenExchangeOperation(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), nullptr);
  char* reason = KelvoLastErrorText();
  ASSERT_NE(reason, nullptr);
  EXPECT_FALSE(std::string(reason).empty());
  CoTaskMemFree(reason);
  EXPECT_EQ(KelvoLastErrorStage(), KELVO_FAILED_BEFORE_SENDING);
  EXPECT_EQ(TokenExchangeOperationUtf8(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST(LinkedHost, RewritesADocumentWithTheWindowsParser) {
  char* text = KelvoRewriteDocument("3.0",
                                    "<InvoiceAnnulment xmlns=\"http://schemas.nav.gov.hu/OSA/3.0/annul\">"
                                    "<annulmentReference>KV-1</annulmentReference>"
                                    "<annulmentTimestamp>2021-03-04T05:06:07.000Z</annulmentTimestamp>"
                                    "<annulmentCode>ERRATIC_DATA</annulmentCode></InvoiceAnnulment>");
  ASSERT_NE(text, nullptr);
  EXPECT_NE(std::string(text).find("\r\n  <annulmentTimestamp>2021-03-04T05:06:07Z</annulmentTimestamp>"),
            std::string::npos)
      << text;
  ReleaseResultString(text);
  EXPECT_EQ(KelvoRewriteDocument("3.0", "<!DOCTYPE x><x/>"), nullptr);
}

}  // namespace
