// Many host threads at once against the local simulator: one communicator
// shared by all threads and a new one per call, every operation kind that
// decrypts, signs, posts, logs and archives. Built also under
// ThreadSanitizer (make tsan), which reports any data race on the way.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "communication/v3/Communicator.h"
#include "support/HostFolder.h"
#include "support/LogEntries.h"
#include "support/SimulatorProcess.h"
#include "support/XmlTextSearch.h"

namespace kelvo::test {
namespace {

using Communication::v3::Communicator;

// One round of a host: a token exchange and two queries, each checked by
// the root of its answer.
int OneRound(const Communicator& communicator, const SimulatorUser& user) {
  int answered = 0;
  const auto token = communicator.TokenExchangeOperation(UniqueRequestId(), user.login, user.password,
                                                         user.taxNumber, user.signKey, user.exchangeKey,
                                                         std::nullopt);
  if (token && ElementText(*token, "decodedExchangeToken")) ++answered;
  const auto taxpayer = communicator.QueryTaxpayerOperation(UniqueRequestId(), user.login, user.password,
                                                            user.taxNumber, user.signKey, user.exchangeKey,
                                                            std::nullopt, std::nullopt, "24587193");
  if (taxpayer && RootName(*taxpayer) == "QueryTaxpayerResponse") ++answered;
  // An unknown transaction: the service's error answer is an answer too.
  const auto status = communicator.QueryInvoiceStatusOperation(UniqueRequestId(), user.login, user.password,
                                                               user.taxNumber, user.signKey, user.exchangeKey,
                                                               "UNKNOWN" + UniqueRequestId(), false, std::nullopt);
  if (status) ++answered;
  return answered;
}

TEST(ManyThreads, SharedAndOwnCommunicatorsAnswerEveryCallOfEveryThread) {
  SimulatorProcess simulator;
  HostFolder folder(simulator.BaseUrl());
  constexpr int kThreads = 8;
  constexpr int kRounds = 3;
  const Communicator shared;
  std::atomic<int> answered{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const SimulatorUser& user = SimulatorUsers()[static_cast<std::size_t>(t) % SimulatorUsers().size()];
      for (int round = 0; round < kRounds; ++round) {
        answered += t % 2 == 0 ? OneRound(shared, user) : OneRound(Communicator(), user);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(answered.load(), kThreads * kRounds * 3) << folder.Log();
}

}  // namespace
}  // namespace kelvo::test
