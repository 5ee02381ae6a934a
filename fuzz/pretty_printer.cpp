// The decoding and pretty-printing of answer bodies on any bytes: the text
// form is a fixed point, pretty-printing it again changes nothing.
#include "FuzzCheck.h"
#include "api/xml/PrettyPrinter.h"
#include "api/xml/values/TextDecoding.h"
#include "api/xml/values/Utf8Text.h"

using namespace kelvo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = api::xml::DecodeResponseText(fuzz::AsText(data, size));
  fuzz::Require(api::xml::IsWellFormedUtf8(text), "decoded text is well-formed UTF-8");
  std::string pretty;
  try {
    pretty = api::xml::PrettyPrint(text);
  } catch (const platform::XmlParseError&) {
    return 0;
  }
  std::string again;
  try {
    again = api::xml::PrettyPrint(pretty);
  } catch (const std::exception& error) {
    fuzz::Require(false, "the pretty-printed text parses again", std::string(error.what()) + "\n" + pretty);
  }
  fuzz::Require(again == pretty, "pretty-printing is idempotent", pretty + "\n----\n" + again);
  return 0;
}
