// What the host asks of the disk for each card write it acknowledges: the
// real ringtally-host runs under strace, which notes every fsync and
// fdatasync, while one phone and then a room of phones submit placings.
// A phone may hear "true" only once its write is synced, so one phone
// writing alone costs at least one sync per write; phones writing at once
// may share a sync.
#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

const int kPort = 57417;
const int kClasses = 24;

// The syncs strace has noted so far (it writes each line as it happens).
int syncs_in(const std::string& trace) {
  static const std::regex kSync("\\b(fsync|fdatasync)\\(");
  std::ifstream in(trace);
  int count = 0;
  for (std::string line; std::getline(in, line);) count += std::regex_search(line, kSync);
  return count;
}

// A shell script that runs its arguments under strace, noting syncs in `trace`.
std::string write_wrapper(const std::string& folder, const std::string& trace) {
  std::string path = folder + "/traced";
  std::ofstream(path) << "#!/bin/sh\nexec strace -f -qq -e trace=fsync,fdatasync -e signal=none "
                         "-o '" << trace << "' \"$@\"\n";
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

// Runs ringtally-host through `wrapper`, opening the contest file `db`.
std::unique_ptr<HostProcess> start_host(const std::string& wrapper, const std::string& desktop,
                                        const std::string& db) {
  const char* before = getenv("RINGTALLY_HOST_WRAPPER");
  std::string kept = before ? before : "";
  setenv("RINGTALLY_HOST_WRAPPER", wrapper.c_str(), 1);
  auto host = std::make_unique<HostProcess>(std::vector<std::string>{
      "--desktop", desktop, "--open-file", db, "--card-port", std::to_string(kPort)});
  if (before) setenv("RINGTALLY_HOST_WRAPPER", kept.c_str(), 1);
  else unsetenv("RINGTALLY_HOST_WRAPPER");
  return host;
}

// Twelve contestants (1011..1016, 2011..2016) and kClasses classes.
std::vector<int> set_up_contest(HostProcess& host) {
  auto call = [&host](const std::string& payload) { EXPECT_EQ(host.result_of(payload), "") << payload; };
  call("create_contest:Synced");
  call("save_division:" + fields({"none", "Junior", "6"}));
  call("save_division:" + fields({"none", "Senior", "6"}));
  call("save_team:" + fields({"none", "1000", "Reds", "Team"}));
  call("save_team:" + fields({"none", "2000", "Blues", "Team"}));
  std::vector<int> contestants;
  for (int team : {1010, 2010})
    for (int k = 1; k <= 6; ++k) {
      call("call_save_contestant:" +
           fields({"none", std::to_string(team), "Name " + std::to_string(team + k)}));
      contestants.push_back(team + k);
    }
  call("save_class_type:" + fields({"none", "Cattle"}));
  for (int c = 1; c <= kClasses; ++c)
    call("save_class:" + fields({"none", "1", "Class " + std::to_string(c), "1234", "253"}));
  return contestants;
}

// One phone, at its own address, submits a placing for every class, one
// after another; how many were answered "true".
int submit_all_classes(int contestant, int phone) {
  httplib::Client http("127.0.0.1", kPort);
  http.set_interface("127.0.3." + std::to_string(phone));
  http.set_keep_alive(true);
  http.set_read_timeout(12);
  int acknowledged = 0;
  for (int c = 1; c <= kClasses; ++c) {
    auto res = http.Post("/api/save_card_placing",
                         fields({std::to_string(contestant), std::to_string(c), "1234"}),
                         "text/plain");
    acknowledged += res && res->status == 200 && res->body == "true";
  }
  return acknowledged;
}

TEST(SyncTrace, EveryAcknowledgedCardWriteIsSyncedBeforeItsAnswer) {
  TempDir folder;
  std::vector<int> contestants;
  {
    // Made the day before; the traced host opens it as the organiser would.
    HostProcess setup({"--desktop", folder.path(), "--card-port", "0"});
    contestants = set_up_contest(setup);
    setup.close_input();
    ASSERT_EQ(setup.wait(), 0);
  }
  std::string trace = folder.path() + "/syncs.txt";
  std::unique_ptr<HostProcess> host = start_host(write_wrapper(folder.path(), trace),
                                                 folder.path(), folder.path() + "/Synced/contest.db");
  ASSERT_TRUE(wait_for_card_server(kPort)) << "is strace installed (scripts/install-deps)?";
  ASSERT_EQ(host->result_of("open_contest:"), "Synced");

  int before = syncs_in(trace);
  int alone = submit_all_classes(contestants[0], 1);
  int syncs_alone = syncs_in(trace) - before;
  EXPECT_EQ(alone, kClasses);
  EXPECT_GE(syncs_alone, alone) << "a write was answered before it was synced";

  before = syncs_in(trace);
  std::atomic<int> together{0};
  std::vector<std::thread> phones;
  for (size_t p = 1; p < contestants.size(); ++p)
    phones.emplace_back([&, p] { together += submit_all_classes(contestants[p], 1 + p); });
  for (auto& phone : phones) phone.join();
  int syncs_together = syncs_in(trace) - before;
  EXPECT_EQ(together, kClasses * static_cast<int>(contestants.size() - 1));
  EXPECT_GT(syncs_together, 0);

  printf("one phone: %d syncs for %d writes answered \"true\" (%.2f a write); %zu phones at "
         "once: %d syncs for %d (%.2f a write)\n",
         syncs_alone, alone, alone ? double(syncs_alone) / alone : 0.0, contestants.size() - 1,
         syncs_together, together.load(), together ? double(syncs_together) / together : 0.0);
  host->close_input();
  EXPECT_EQ(host->wait(), 0);
}

}  // namespace
