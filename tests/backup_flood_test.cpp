// A backup taken while phones flood the card server: the copy holds every
// write acknowledged before the backup was asked for, is sound, and opens
// as the contest. A slow copy keeps no phone waiting.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <set>
#include <thread>

#include "store/database.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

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

// Adds `count` placings to the contest file, far more than a real contest
// holds: copying it takes a while.
void add_placings(const std::string& file, int count) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  const std::string sql =
      "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < " + std::to_string(count) +
      ") INSERT INTO placings (class_id, contestant_no, placing, timestamp) "
      "SELECT 2 + x / 50000, 100000 + x % 50000, 1234, '2026-12-11 10:00:00' FROM n;";
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Files in `folder` whose names end in `suffix`.
int files_ending(const std::string& folder, const std::string& suffix) {
  int count = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    count += name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
  }
  return count;
}

// A folder on a RAM disk, as a stick is a disk of its own: writing the copy
// there does not hold up the contest file's own syncs. Gone with the object.
class StickFolder {
 public:
  StickFolder() {
    std::string pattern = "/dev/shm/ringtally-stick-XXXXXX";
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~StickFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The organiser backs a large contest up to a stick; while the copy is
// being written and checked, a phone's placing is stored and answered, and
// the page's own questions are answered too. The copy's answer comes when
// it is done.
TEST(BackupFlood, APhoneIsAnsweredWhileASlowBackupRuns) {
  const int port = 57432;
  TempDir desktop;
  StickFolder stick;
  if (stick.path().empty()) GTEST_SKIP() << "no RAM disk at /dev/shm to stand for a stick";
  const std::string file = desktop.path() + "/Slow/contest.db";
  {
    HostProcess host({"--desktop", desktop.path(), "--card-port", "0"});
    auto call = [&host](const std::string& payload) { ASSERT_EQ(host.result_of(payload), "") << payload; };
    call("create_contest:Slow");
    call("save_division:" + fields({"none", "Junior", "3"}));
    call("save_team:" + fields({"none", "1000", "Reds", "Team"}));
    call("call_save_contestant:" + fields({"none", "1010", "Name 1011"}));
    call("save_class_type:" + fields({"none", "Cattle"}));
    call("save_class:" + fields({"none", "1", "Class 1", "1234", "253"}));
    host.close_input();
    ASSERT_EQ(host.wait(), 0);
  }
  add_placings(file, 600000);

  HostProcess host({"--desktop", desktop.path(), "--open-file", file, "--card-port", std::to_string(port)});
  ASSERT_EQ(host.result_of("open_contest:"), "Slow");
  ASSERT_TRUE(wait_for_card_server(port));
  host.send("b:backup_contest:" + stick.path());
  // The copy has begun once its hidden file is there.
  for (int i = 0; i < 2000 && files_ending(stick.path(), ".partial") == 0; ++i) usleep(1000);
  ASSERT_EQ(files_ending(stick.path(), ".partial"), 1);

  // The page is answered, and so is a phone's write, before the copy is.
  EXPECT_EQ(host.call("p:fetch_open_contest:"), "p:Slow");
  httplib::Client phone("127.0.0.1", port);
  phone.set_read_timeout(12);
  const auto asked = std::chrono::steady_clock::now();
  auto res = phone.Post("/api/save_card_placing", fields({"1011", "1", "2134"}), "text/plain");
  const auto answered = std::chrono::steady_clock::now() - asked;
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, "true");
  EXPECT_EQ(files_ending(stick.path(), ".db"), 0) << "the copy was done before the phone was answered";
  std::cout << "the phone was answered in "
            << std::chrono::duration_cast<std::chrono::milliseconds>(answered).count() << " ms\n";

  bool ok = false;
  const std::string reply = host.receive(20000, &ok);
  std::cout << "the copy was answered "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked).count()
            << " ms after the phone asked\n";
  ASSERT_TRUE(ok);
  ASSERT_EQ(reply.rfind("b:" + stick.path() + "/Slow ", 0), 0u) << reply;
  const std::string copy = reply.substr(2);
  EXPECT_EQ(check_integrity(copy), "ok");
  EXPECT_EQ(files_ending(stick.path(), ".partial"), 0);
  host.close_input();
  EXPECT_EQ(host.wait(), 0);
}

}  // namespace
