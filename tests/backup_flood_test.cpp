// A backup taken while phones flood the card server: the copy holds every
// write acknowledged before the backup was asked for, is sound, and opens
// as the contest.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "store/database.h"
#include "tests/test_support.h"

namespace {

using Placing = std::pair<std::string, int>;  // contestant, class

std::set<Placing> placings_in(const std::string& file) {
  HostProcess host({"--open-file", file, "--card-port", "0"});
  EXPECT_EQ(host.result_of("open_contest:"), "Flood");
  std::vector<std::string> parts = split_listing(host.result_of("fetch_placings:"));
  std::set<Placing> stored;
  for (size_t i = 0; i + 4 < parts.size(); i += 5) stored.insert({parts[i + 2], std::stoi(parts[i + 1])});
  return stored;
}

TEST(BackupFlood, CopyHoldsEveryWriteAcknowledgedBeforeItWasAskedFor) {
  const int port = 57431;
  const int kClasses = 30;
  TempDir desktop;
  TempDir stick;
  HostProcess host({"--desktop", desktop.path(), "--card-port", std::to_string(port)});
  ASSERT_TRUE(wait_for_card_server(port));
  auto call = [&host](const std::string& payload) { ASSERT_EQ(host.result_of(payload), "") << payload; };
  call("create_contest:Flood");
  call("save_division:" + fields({"none", "Junior", "3"}));
  call("save_team:" + fields({"none", "1000", "Reds", "Team"}));
  std::vector<std::string> contestants;
  for (int k = 1; k <= 8; ++k) {
    call("call_save_contestant:" + fields({"none", "1010", "Name " + std::to_string(1010 + k)}));
    contestants.push_back(std::to_string(1010 + k));
  }
  call("save_class_type:" + fields({"none", "Cattle"}));
  for (int c = 1; c <= kClasses; ++c)
    call("save_class:" + fields({"none", "1", "Class " + std::to_string(c), "1234", "253"}));

  std::mutex mutex;
  std::set<Placing> acknowledged;
  std::atomic<int> answered{0};
  std::vector<std::thread> phones;
  for (size_t p = 0; p < contestants.size(); ++p) {
    phones.emplace_back([&, p] {
      httplib::Client http("127.0.0.1", port);
      http.set_interface("127.0.0." + std::to_string(10 + p));  // a phone of its own
      http.set_read_timeout(12);
      for (int c = 1; c <= kClasses; ++c) {
        auto res = http.Post("/api/save_card_placing", fields({contestants[p], std::to_string(c), "2134"}),
                             "text/plain");
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200);
        if (res->body == "true") {
          std::lock_guard<std::mutex> lock(mutex);
          acknowledged.insert({contestants[p], c});
        }
        ++answered;
      }
    });
  }
  for (int i = 0; i < 10000 && answered < 60; ++i) usleep(1000);
  std::set<Placing> before;
  {
    std::lock_guard<std::mutex> lock(mutex);
    before = acknowledged;
  }
  const std::string copy = host.result_of("backup_contest:" + stick.path());
  const int answered_by_then = answered;
  for (auto& phone : phones) phone.join();
  ASSERT_EQ(copy.rfind(stick.path() + "/Flood ", 0), 0u) << copy;
  EXPECT_FALSE(before.empty());
  // The phones were still writing when the copy was made.
  EXPECT_LT(answered_by_then, static_cast<int>(contestants.size()) * kClasses);

  EXPECT_EQ(check_integrity(copy), "ok");
  std::set<Placing> in_copy = placings_in(copy);
  for (const Placing& placing : before)
    EXPECT_TRUE(in_copy.count(placing)) << placing.first << " class " << placing.second;
  EXPECT_EQ(acknowledged.size(), contestants.size() * kClasses);
  host.close_input();
  EXPECT_EQ(host.wait(), 0);
}

}  // namespace
