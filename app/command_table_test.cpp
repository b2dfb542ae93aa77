#include "app/command_table.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "store/database.h"
#include "tests/test_support.h"

namespace {

const char kStopped[] = "ERROR:This request took longer than 10 seconds and was stopped.";

// A command of the contest's own connection that would run for minutes.
std::string count_to_ten_billion(const std::string&) {
  Statement endless(
      "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 10000000000) "
      "SELECT MAX(x) FROM n;");
  endless.step();
  return endless.column_text(0);
}

// The worker runs commands that would never end in time, alone and as a card
// batch: each is stopped at its deadline with the table's sentence, and the
// next request is answered.
TEST(CommandDeadlines, AStuckCommandIsStoppedAndTheWorkerGoesOn) {
  OpenContest contest;
  Core core;
  initialize_functions(core.table);
  core.table.commands["endless"] = count_to_ten_billion;
  core.table.batches["endless"] = [](const std::vector<std::string>& arguments) {
    return std::vector<std::string>(arguments.size(), count_to_ten_billion(""));
  };
  arm_command_deadlines(core.table, std::chrono::milliseconds(300));
  CollectingSink sink;
  struct NoCards : CardResultSink {
    void deliver_card_result(const std::string& id, std::string result) override {
      std::lock_guard<std::mutex> lock(mutex);
      results.push_back(id + "=" + result);
    }
    std::mutex mutex;
    std::vector<std::string> results;
  } cards;
  // Queued before the worker starts, so the two card requests run as a batch.
  push_request(core.queue, "http_1", "endless:a", true);
  push_request(core.queue, "http_2", "endless:b", true);
  push_request(core.queue, "1", "endless:", false);
  push_request(core.queue, "2", "save_class_type:none\x1f" "Beef", false);
  push_request(core.queue, "3", "fetch_class_types:", false);
  const auto start = std::chrono::steady_clock::now();
  std::thread worker(worker_func, std::ref(core), std::ref(sink), std::ref(cards));
  const std::vector<std::string> replies = sink.wait_for(3);
  stop_worker(core.queue);
  worker.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[0], std::string("1:") + kStopped);
  EXPECT_EQ(replies[1], "2:");
  EXPECT_EQ(replies[2], "3:1\x1f" "Beef");
  EXPECT_EQ(cards.results, (std::vector<std::string>{std::string("http_1=") + kStopped,
                                                      std::string("http_2=") + kStopped}));
}

}  // namespace
