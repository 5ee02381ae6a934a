#pragma once
// The front of the simulated service: every service request passes it. It
// records and counts the request, finds the generation whose path prefix the
// path starts with and the operation the rest names, applies the fault mode
// of the moment, has the generation answer, and puts the answer on the wire
// in the form the fault mode asks for.
#include <cstdint>
#include <vector>

#include "Faults.h"
#include "Generation.h"
#include "HttpServer.h"
#include "ServiceRecord.h"

namespace kelvo::simulator {

struct FrontSettings {
  std::uint64_t hugeBodyBytes = std::uint64_t{300} << 20;  // announced size of the huge-body modes
  bool verbose = false;                                    // one line per request on standard error
};

class ServiceFront {
 public:
  // The first generation answers requests for paths that no generation
  // serves. The generations, the faults and the record must outlive the front.
  ServiceFront(std::vector<Generation*> generations, FaultControl& faults, ServiceRecord& record,
               FrontSettings settings);

  HttpReply Handle(const HttpRequest& request);

 private:
  std::vector<Generation*> generations_;
  FaultControl& faults_;
  ServiceRecord& record_;
  FrontSettings settings_;
};

}  // namespace kelvo::simulator
