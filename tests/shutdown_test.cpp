// ringtally-host ends within its shutdown bound while its worker is stuck in
// a command, whatever holds it there.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "store/database.h"
#include "tests/test_support.h"

namespace {

// Another program holds the contest file's write lock, so the host's next
// save waits for it (up to its 5 s busy timeout); SIGTERM then.
TEST(Shutdown, SigtermEndsTheHostWithinThreeSecondsWhileACommandIsStuck) {
  TempDir desktop;
  HostProcess host({"--desktop", desktop.path(), "--card-port", "0"});
  ASSERT_EQ(host.result_of("create_contest:Fair"), "");
  ContestDatabase other;
  ASSERT_TRUE(other.open(desktop.path() + "/Fair/contest.db"));
  ASSERT_TRUE(other.execute_script("BEGIN IMMEDIATE;"));
  host.send("1:save_division:none\x1fSenior\x1f" "2");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  bool answered = true;
  host.receive(100, &answered);
  ASSERT_FALSE(answered);  // still waiting for the lock
  const auto start = std::chrono::steady_clock::now();
  host.signal(SIGTERM);
  EXPECT_EQ(host.wait(5000), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  ASSERT_TRUE(other.execute_script("ROLLBACK;"));
  other.close();
  EXPECT_EQ(check_integrity(desktop.path() + "/Fair/contest.db"), "ok");
}

}  // namespace
