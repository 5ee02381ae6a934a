/*
 * Turns text arguments into a date-time or a query-parameters object, and rewraps every parse
 * failure as an ArgumentError that names the argument, so the entry functions report it like any
 * other refused argument.
 */
#include "entry/ObjectArguments.h"

#include "api/xml/MessageReader.h"
#include "api/xml/values/DateTimeText.h"

namespace kelvo::entry {

// A missing text is refused before parsing; a parse failure quotes the offending text and the
// parser's own message.
api::xml::DateTime ReadTimestampText(const std::optional<std::string>& text, std::string_view argumentName) {
  const std::string name(argumentName);
  if (!text) throw ArgumentError("The argument " + name + " is missing");
  try {
    return api::xml::ParseDateTime(*text);
  } catch (const std::exception& error) {
    throw ArgumentError("The argument " + name + " \"" + *text +
                        "\" is not a date-time text: " + error.what());
  }
}

std::unique_ptr<api::xml::MessageObject> ReadQueryParams(const std::string& xml,
                                                         const api::xml::ClassInfo& paramsClass) {
  try {
    // Both element names are passed to the reader, so the text may use the digest request's
    // element name or the class's own name.
    const std::string_view names[] = {"invoiceQueryParams", paramsClass.name};
    return api::xml::ReadMessageElement(xml, paramsClass, names);
  } catch (const std::exception& error) {
    throw ArgumentError(std::string("The argument invoiceParams cannot be read as query "
                                    "parameters: ") + error.what());
  }
}

}  // namespace kelvo::entry
