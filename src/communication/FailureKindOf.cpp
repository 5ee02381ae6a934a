#include "communication/FailureKindOf.h"

#include <new>
#include <stdexcept>

#include "api/xml/MessageReader.h"
#include "api/xml/MessageWriter.h"
#include "api/xml/XmlText.h"
#include "api/xml/values/EnumerationHostText.h"
#include "communication/ConfigurationFile.h"
#include "communication/LogFile.h"
#include "communication/RequestPipeline.h"
#include "communication/SignatureBase.h"
#include "communication/TokenDecryption.h"
#include "crypto/CryptoErrors.h"
#include "platform/FileLock.h"
#include "platform/TraceFile.h"
#include "platform/XmlTree.h"

namespace kelvo::Communication::Common {

namespace {

template <class Error>
bool Is(const std::exception& failure) {
  return dynamic_cast<const Error*>(&failure) != nullptr;
}

}  // namespace

FailureKind FailureKindOf(const std::exception& failure) noexcept {
  if (const auto* pipeline = dynamic_cast<const PipelineError*>(&failure)) return pipeline->Kind();
  if (Is<ConfigurationError>(failure)) return FailureKind::Configuration;
  if (Is<LogWriteError>(failure) || Is<platform::FileAppendError>(failure) ||
      Is<platform::TraceFileError>(failure)) {
    return FailureKind::LogOrArchive;
  }
  // Inside an operation the message reader and the XML parser read answers
  // only; the host's own XML arguments are checked before, as arguments.
  if (Is<api::xml::MessageReadError>(failure) || Is<platform::XmlParseError>(failure)) {
    return FailureKind::UnreadableAnswer;
  }
  // A token that does not decrypt is what a wrong exchange key gives.
  if (Is<MissingArgumentError>(failure) || Is<api::xml::EnumerationTextError>(failure) ||
      Is<std::invalid_argument>(failure) || Is<crypto::ArgumentError>(failure) ||
      Is<api::xml::MessageWriteError>(failure) || Is<api::xml::XmlCharacterError>(failure) ||
      Is<TokenDecryptionError>(failure)) {
    return FailureKind::BadArgument;
  }
  return FailureKind::Other;
}

}  // namespace kelvo::Communication::Common
