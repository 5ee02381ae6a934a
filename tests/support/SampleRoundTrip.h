#pragma once
// The service's own sample requests of a generation read as their classes and,
// written back, still valid and with the same elements in the same order.
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "api/xml/MemberTable.h"
#include "support/ApiSchema.h"
#include "support/ElementSequence.h"

namespace kelvo::test {

using RootClassOf = std::function<const api::xml::ClassInfo&(const std::string& rootName)>;
using ExpectedSequenceOf = std::function<ElementSequence(const std::string& sample)>;

// The class among Roots whose root element is named rootName; throws
// std::runtime_error for another name.
template <class... Roots>
const api::xml::ClassInfo& RootClassNamed(const std::string& rootName) {
  for (const api::xml::ClassInfoFn info : {&Roots::Info...}) {
    if (info().name == rootName) return info();
  }
  throw std::runtime_error("no request class for root " + rootName);
}

// Reads every .xml file of `samples` as the class rootClassOf names for its
// root element, writes it back and checks, with gtest expectations, that the
// sample and the text written back are valid by `schema` and that the
// written elements are expectedSequenceOf(sample) (by default the sample's
// own sequence). Returns how many samples were read.
int ExpectSamplesRoundTrip(const std::filesystem::path& samples, const ApiSchema& schema,
                           const RootClassOf& rootClassOf,
                           const ExpectedSequenceOf& expectedSequenceOf = [](const std::string& sample) {
                             return ElementsOf(sample);
                           });

}  // namespace kelvo::test
