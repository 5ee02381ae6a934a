/*
 * Reads the configuration file into a SettingsCollection. ReadConfigurationFile checks that the
 * file exists and its size, loads the bytes and passes them to ParseConfiguration.
 * ParseConfiguration parses them under size and depth limits and walks configuration, appSettings
 * and add, storing each key and value through Set. The collection keeps its entries in a vector
 * with linear lookup. Get and RequireAll throw MissingSettingError, while file and parse problems
 * throw ConfigurationError naming the file.
 */
#include "communication/ConfigurationFile.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "api/xml/values/PlainText.h"
#include "api/xml/values/TextDecoding.h"
#include "platform/XmlTree.h"

namespace kelvo::Communication::Common {

namespace {

using api::xml::Quoted;

// A configuration file is a few kilobytes; anything far larger is no
// configuration and is refused before it is parsed.
constexpr std::size_t kMaxConfigurationBytes = 16u * 1024u * 1024u;
// The parser refuses nesting deeper than this; a usable configuration needs only three levels:
// configuration, appSettings, add.
constexpr int kMaxConfigurationDepth = 64;

// Only attributes without a namespace match; the first match is returned, and null means the
// attribute is absent.
const platform::XmlAttribute* FindAttribute(const platform::XmlElement& element,
                                            std::string_view localName) {
  for (const platform::XmlAttribute& attribute : element.attributes) {
    if (attribute.namespaceUri.empty() && attribute.localName == localName) {
      return &attribute;
    }
  }
  return nullptr;
}

// The child elements of element with the given name and no namespace.
template <typename Visit>
void ForEachChild(const platform::XmlElement& element, std::string_view localName, Visit visit) {
  // Only element children are visited, in document order; text and other node kinds are skipped.
  for (const platform::XmlNode& node : element.children) {
    if (const auto* child = std::get_if<std::unique_ptr<platform::XmlElement>>(&node)) {
      if ((*child)->namespaceUri.empty() && (*child)->localName == localName) {
        visit(**child);
      }
    }
  }
}

}  // namespace

// A linear search keeps file order: a repeated key overwrites its value in place, so it keeps the
// position of its first listing.
void SettingsCollection::Set(std::string key, std::string value) {
  for (Entry& entry : entries_) {
    if (entry.first == key) {
      entry.second = std::move(value);
      return;
    }
  }
  entries_.emplace_back(std::move(key), std::move(value));
}

const SettingsCollection::Entry* SettingsCollection::Lookup(std::string_view key) const {
  for (const Entry& entry : entries_) {
    if (entry.first == key) {
      return &entry;
    }
  }
  return nullptr;
}

bool SettingsCollection::Contains(std::string_view key) const { return Lookup(key) != nullptr; }

const std::string& SettingsCollection::Get(std::string_view key) const {
  // RequireAll supplies the exception and its message; once it returns, Lookup cannot return null
  // for this key.
  RequireAll(std::span(&key, 1));
  return Lookup(key)->second;
}

void SettingsCollection::RequireAll(std::span<const std::string_view> keys) const {
  std::vector<std::string_view> missing;
  for (const std::string_view key : keys) {
    if (!Contains(key)) {
      missing.push_back(key);
    }
  }
  // One missing key gets a singular message. Missing loggerPath and xmlPath give "the
  // configuration lacks the settings" followed by both quoted names, joined by a comma.
  if (missing.size() == 1) {
    throw MissingSettingError("the configuration has no setting " + Quoted(missing.front()));
  }
  if (!missing.empty()) {
    std::string names;
    for (const std::string_view key : missing) {
      names += (names.empty() ? "" : ", ") + Quoted(key);
    }
    throw MissingSettingError("the configuration lacks the settings " + names);
  }
}

std::optional<std::string> SettingsCollection::Find(std::string_view key) const {
  if (const Entry* entry = Lookup(key)) {
    return entry->second;
  }
  return std::nullopt;
}

SettingsCollection ParseConfiguration(std::string_view documentText, std::string_view fileName) {
  platform::XmlParseLimits limits;
  limits.maxDocumentBytes = kMaxConfigurationBytes;
  limits.maxDepth = kMaxConfigurationDepth;
  // A file saved as UTF-16 says so by its byte-order mark; the parser reads
  // UTF-8 and the 8-bit encodings a declaration names.
  std::string decoded;
  // Either UTF-16 byte-order mark causes the text to be decoded first, and the limits then mark
  // the text as UTF-8 for the parser.
  if (documentText.starts_with("\xFF\xFE") || documentText.starts_with("\xFE\xFF")) {
    decoded = api::xml::DecodeResponseText(documentText);
    documentText = decoded;
    limits.textIsUtf8 = true;
  }
  // The decoded string must outlive the parse, since documentText may now point into it.
  std::unique_ptr<platform::XmlElement> root;
  try {
    root = platform::ParseXmlDocument(documentText, limits);
  } catch (const platform::XmlParseError& error) {
    throw ConfigurationError("the configuration file " + Quoted(fileName) +
                             " is not well-formed XML: " + error.what());
  }
  SettingsCollection settings;
  // A wrong or namespaced root yields an empty collection rather than an error, so the problem
  // shows up later as missing keys.
  if (root == nullptr || !root->namespaceUri.empty() || root->localName != "configuration") {
    return settings;  // no settings section: every lookup fails by its key
  }
  ForEachChild(*root, "appSettings", [&](const platform::XmlElement& section) {
    ForEachChild(section, "add", [&](const platform::XmlElement& add) {
      const platform::XmlAttribute* key = FindAttribute(add, "key");
      if (key == nullptr) {
        throw ConfigurationError("the configuration file " + Quoted(fileName) +
                                 " has an appSettings entry without a key attribute");
      }
      const platform::XmlAttribute* value = FindAttribute(add, "value");
      settings.Set(key->value, value != nullptr ? value->value : std::string());
    });
  });
  return settings;
}

SettingsCollection ReadConfigurationFile(const std::string& path) {
  std::error_code error;
  // The error-code overload does not throw: a missing path, a folder or an inaccessible location
  // all give false here.
  if (!std::filesystem::is_regular_file(path, error)) {
    throw ConfigurationError("the configuration file " + Quoted(path) + " does not exist");
  }
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) {
    throw ConfigurationError("the configuration file " + Quoted(path) + " cannot be read: " +
                             error.message());
  }
  // The size is checked before reading, so an oversized file is never loaded; the parser limit
  // uses the same bound.
  if (size > kMaxConfigurationBytes) {
    throw ConfigurationError("the configuration file " + Quoted(path) + " is too large");
  }
  std::ifstream file(path, std::ios::binary);
  // The file is read whole in binary mode, so byte-order marks and line ends reach the parser
  // unchanged.
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // A stream that failed to open is not good and not at eof, so it is reported as unreadable here.
  if (!file.good() && !file.eof()) {
    throw ConfigurationError("the configuration file " + Quoted(path) + " cannot be read");
  }
  return ParseConfiguration(text, path);
}

std::string ConfigurationFilePath() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  if (error) {
    // If the current folder cannot be determined, the bare file name is returned and resolves
    // against whatever folder is current when it is opened.
    return std::string(kConfigurationFileName);
  }
  return (folder / kConfigurationFileName).string();
}

}  // namespace kelvo::Communication::Common
