#include "entry/ObjectArguments.h"

#include "api/xml/MessageReader.h"
#include "api/xml/values/DateTimeText.h"
#include "platform/XmlTree.h"

namespace kelvo::entry {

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

std::unique_ptr<api::xml::MessageObject> ReadDigestRequestWithParams(const std::string& xml,
                                                                     const api::xml::ClassInfo& digestRequest,
                                                                     const api::xml::ClassInfo& paramsClass) {
  try {
    auto params = platform::ParseXmlDocument(xml);
    if (params->namespaceUri != paramsClass.typeNamespace ||
        (params->localName != "invoiceQueryParams" && params->localName != paramsClass.name)) {
      throw ArgumentError("its root element is {" + params->namespaceUri + "}" +
                          params->localName + ", not invoiceQueryParams in " +
                          std::string(paramsClass.typeNamespace));
    }
    // The reader reads documents of root classes only, so the parameters are
    // read in the place they take in a digest request.
    params->localName = "invoiceQueryParams";
    platform::XmlElement request;
    request.localName = std::string(digestRequest.name);
    request.namespaceUri = params->namespaceUri;
    request.children.emplace_back(std::move(params));
    return api::xml::ReadMessage(std::move(request), digestRequest);
  } catch (const std::exception& error) {
    throw ArgumentError(std::string("The argument invoiceParams cannot be read as query "
                                    "parameters: ") + error.what());
  }
}

}  // namespace kelvo::entry
