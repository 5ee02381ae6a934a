// KelvoRewriteDocument: a host's document read through the document classes
// and written back. It needs no communicator, so a failure is only the
// calling thread's last failure (there is no configured log to write to).
#include "Kelvo/Communication.h"
#include "api/documents/DocumentRewrite.h"
#include "entry/Containment.h"
#include "entry/Marshal.h"

namespace {

std::string RequiredArgument(const char* value, std::string_view name) {
  std::optional<std::string> text = kelvo::entry::ReadString(value, name);
  if (!text) throw kelvo::entry::ArgumentError(std::string(name) + " is missing (null)");
  return std::move(*text);
}

}  // namespace

extern "C" {

KELVO_EXPORT char* KELVO_CALL KelvoRewriteDocument(const char* generation, const char* documentXml) {
  return kelvo::entry::Contained<char*>(
      nullptr,
      [&] {
        const std::string generationText = RequiredArgument(generation, "generation");
        const std::string document = RequiredArgument(documentXml, "documentXml");
        return kelvo::entry::ToResultString(kelvo::api::documents::RewriteDocument(generationText, document));
      },
      [](std::string_view message) { kelvo::Communication::Common::RememberLastFailure(message); });
}

}  // extern "C"
