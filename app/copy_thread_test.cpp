#include "app/copy_thread.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

TEST(CopyThread, RunsJobsInOrderOnOneThreadOfItsOwn) {
  CopyThread copier;
  EXPECT_FALSE(copier.busy());
  std::promise<void> gate;
  std::shared_future<void> open = gate.get_future().share();
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(copier.post([&, i, open] {
      if (i == 0) open.wait();
      order.push_back(i);
      threads.push_back(std::this_thread::get_id());
    }));
  EXPECT_TRUE(copier.busy());  // the first holds the others back
  gate.set_value();
  copier.wait_idle();
  EXPECT_FALSE(copier.busy());
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  ASSERT_EQ(threads.size(), 3u);
  EXPECT_NE(threads[0], std::this_thread::get_id());
  EXPECT_EQ(threads[1], threads[0]);
  EXPECT_EQ(threads[2], threads[0]);
}

// Finishing lets the running job end, drops (destroys) the waiting ones
// unrun, and refuses later ones.
TEST(CopyThread, FinishWaitsForTheRunningJobAndDropsTheRest) {
  CopyThread copier;
  std::promise<void> started, gate;
  std::shared_future<void> open = gate.get_future().share();
  bool first_ended = false, second_ran = false;
  auto owned = std::make_shared<int>(0);
  ASSERT_TRUE(copier.post([&, open] {
    started.set_value();
    open.wait();
    first_ended = true;
  }));
  ASSERT_TRUE(copier.post([&second_ran, owned] { second_ran = true; }));
  started.get_future().wait();
  std::thread finisher([&copier] { copier.finish(); });
  // The waiting job is dropped at once, while the running one still runs.
  for (int i = 0; i < 500 && owned.use_count() > 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(owned.use_count(), 1);
  EXPECT_FALSE(first_ended);
  gate.set_value();
  finisher.join();
  EXPECT_TRUE(first_ended);
  EXPECT_FALSE(second_ran);
  EXPECT_FALSE(copier.post([owned] {}));
  EXPECT_EQ(owned.use_count(), 1);
  EXPECT_FALSE(copier.busy());
}

}  // namespace
