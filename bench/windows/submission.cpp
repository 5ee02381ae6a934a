// The submission benchmark of the Windows build, run under wine by
// scripts/bench-windows.sh: the workload of SubmissionWorkload.h, five
// rounds, figures on standard error (standard output carries the signature
// bases the communicator echoes to the console).
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "SubmissionWorkload.h"

namespace {

namespace fs = std::filesystem;
using namespace kelvo::bench;

void WriteConfiguration(const fs::path& folder) {
  std::ofstream config(folder / "Kelvo.Communication.dll.config");
  WriteBenchConfiguration(config, (folder / "log.txt").string(), (folder / "archive").string() + "\\",
                          {{"osaUri", "http://127.0.0.1:9"},
                           {"operationManageInvoice", "/invoiceService/v3/manageInvoice"}});
}

}  // namespace

int main() {
  const fs::path folder = fs::temp_directory_path() / "kelvo-bench-windows";
  fs::remove_all(folder);
  fs::create_directories(folder / "archive");
  WriteConfiguration(folder);
  fs::current_path(folder);

  SubmissionVsSha3 workload;
  constexpr int kRounds = 5;
  Clock::duration submission{};
  Clock::duration sha3{};
  workload.RunOnce();  // warm-up: first loads of the system libraries
  for (int round = 0; round < kRounds; ++round) {
    fs::remove(folder / "log.txt");
    const SubmissionVsSha3::Times times = workload.RunOnce();
    if (!times.submitted) {
      std::fprintf(stderr, "the submission failed\n");
      return 1;
    }
    submission += times.submission;
    sha3 += times.sha3;
  }
  std::fprintf(stderr, "Submission 100 x 100 KB: submission_ms=%.1f sha3_ms=%.1f submission_vs_sha3=%.2f (target <= 1.6)\n",
               Seconds(submission) * 1000 / kRounds, Seconds(sha3) * 1000 / kRounds, Seconds(submission) / Seconds(sha3));
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(folder);
  return 0;
}
