#pragma once
// API 1.x message objects with typical, schema-valid content, one per request
// and answer class, for the schema, round-trip and shape tests.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "api/v1/Messages.h"

namespace kelvo::test::v1 {

namespace api = kelvo::api::v1;
namespace xml = kelvo::api::xml;

std::vector<std::uint8_t> Bytes(std::string_view text);

// The envelope of a request (header of the given version, user, software
// with its operation) or of an answer (header, result OK, software).
void FillRequest(api::BasicRequestType& request,
                 api::RequestVersionType version = api::RequestVersionType::Item11);
void FillResponse(api::BasicResponseType& response);

struct NamedMessage {
  std::string name;
  std::function<std::unique_ptr<xml::MessageObject>()> make;
};

// Every request class with typical content (the invoice data query once per
// alternative of its choice).
std::vector<NamedMessage> TypicalRequests(api::RequestVersionType version = api::RequestVersionType::Item11);
// Every answer class with typical content, error answers included.
std::vector<NamedMessage> TypicalAnswers();

}  // namespace kelvo::test::v1
