// Many host threads at once against the local simulator: one communicator
// shared by all threads and a new one per call, every operation kind that
// decrypts, signs, posts, logs and archives. Built also under
// ThreadSanitizer (make tsan), which reports any data race on the way.
#include <gtest/gtest.h>

#include <optional>
#include <string>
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

struct Round {
  std::optional<std::string> token, taxpayer, status;
};

// One round of a host: a token exchange and two queries. The answers are
// checked once the threads are done (the test's text search is no part of
// what runs concurrently).
Round OneRound(const Communicator& communicator, const SimulatorUser& user) {
  Round round;
  round.token = communicator.TokenExchangeOperation(UniqueRequestId(), user.login, user.password, user.taxNumber,
                                                    user.signKey, user.exchangeKey, std::nullopt);
  round.taxpayer = communicator.QueryTaxpayerOperation(UniqueRequestId(), user.login, user.password,
                                                       user.taxNumber, user.signKey, user.exchangeKey,
                                                       std::nullopt, std::nullopt, "24587193");
  // An unknown transaction: the service's error answer is an answer too.
  round.status = communicator.QueryInvoiceStatusOperation(UniqueRequestId(), user.login, user.password,
                                                          user.taxNumber, user.signKey, user.exchangeKey,
                                                          "UNKNOWN" + UniqueRequestId(), false, std::nullopt);
  return round;
}

TEST(ManyThreads, SharedAndOwnCommunicatorsAnswerEveryCallOfEveryThread) {
  SimulatorProcess simulator;
  HostFolder folder(simulator.BaseUrl());
  constexpr int kThreads = 8;
  constexpr int kRounds = 3;
  const Communicator shared;
  std::vector<std::vector<Round>> rounds(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const SimulatorUser& user = SimulatorUsers()[static_cast<std::size_t>(t) % SimulatorUsers().size()];
      for (int round = 0; round < kRounds; ++round) {
        rounds[static_cast<std::size_t>(t)].push_back(t % 2 == 0 ? OneRound(shared, user)
                                                                 : OneRound(Communicator(), user));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& ofThread : rounds) {
    ASSERT_EQ(ofThread.size(), static_cast<std::size_t>(kRounds));
    for (const Round& round : ofThread) {
      ASSERT_TRUE(round.token && round.taxpayer && round.status) << folder.Log();
      EXPECT_TRUE(ElementText(*round.token, "decodedExchangeToken").has_value()) << *round.token;
      EXPECT_EQ(RootName(*round.taxpayer), "QueryTaxpayerResponse");
    }
  }
}

}  // namespace
}  // namespace kelvo::test
