// KelvoRewriteDocument's work on a large invoice against libxml2's own parse
// of the same text: the largest official API 3.0 invoice sample with its
// lines repeated until the document is 10 MB. "Rewrite" reads the document
// as InvoiceData and writes it back; "Libxml2Parse" is xmlReadMemory building
// libxml2's tree of the same text. Needs ../shared/schemas beside the
// repository.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "api/documents/DocumentRewrite.h"

namespace {

constexpr std::size_t kDocumentBytes = 10u * 1000u * 1000u;

std::optional<std::string> LargeInvoice() {
  const auto sample = std::filesystem::path(KELVO_SOURCE_DIR) /
                      "../shared/schemas/samples-3.0/data/Belfoldi_ertekesites_tobb_AFA_tipus.xml";
  std::ifstream in(sample, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  const auto first = text.find("<line>");
  const auto last = text.rfind("</line>") + std::string_view("</line>").size();
  const std::string lines = text.substr(first, last - first);
  std::string document = text.substr(0, last);
  while (document.size() + (text.size() - last) < kDocumentBytes) document += lines;
  return document + text.substr(last);
}

const std::optional<std::string>& Document() {
  static const auto document = LargeInvoice();
  return document;
}

void BM_Rewrite(benchmark::State& state) {
  if (!Document()) return state.SkipWithError("../shared/schemas is absent");
  for (auto _ : state) {
    benchmark::DoNotOptimize(kelvo::api::documents::RewriteDocument("3.0", *Document()));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Document()->size()));
}

void BM_Libxml2Parse(benchmark::State& state) {
  if (!Document()) return state.SkipWithError("../shared/schemas is absent");
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadMemory(Document()->data(), static_cast<int>(Document()->size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_HUGE);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Document()->size()));
}

}  // namespace

BENCHMARK(BM_Libxml2Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rewrite)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
