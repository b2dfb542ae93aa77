// ringtally-host end to end, through its standard streams.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

TEST(Host, CreatesAContestAndAnswersEveryMessage) {
  TempDir desktop;
  HostProcess host({"--desktop", desktop.path(), "--card-port", "0"});
  EXPECT_EQ(host.call("1:create_contest:Spring Show"), "1:");
  EXPECT_TRUE(fs::is_regular_file(desktop.path() + "/Spring Show/contest.db"));
  EXPECT_EQ(host.call("5:no_such_command:x"), "5:ERROR:Unknown function.");
  EXPECT_EQ(host.call("hello"), "hello:ERROR:Unknown function.");
  EXPECT_EQ(host.call("2:create_contest:Spring Show"),
            "2:ERROR:This contest already exists on your desktop.");
  EXPECT_EQ(host.call("3:create_contest:../escape"), "3:ERROR:This is not a valid contest name.");
  EXPECT_EQ(host.call("4:create_contest:a/b"),
            "4:ERROR:A contest name cannot hold a slash, a backslash, a tab, a line break or any "
            "other control character.");
  EXPECT_FALSE(fs::exists(desktop.path() + "/a"));
  host.close_input();
  EXPECT_EQ(host.wait(), 0);
}

TEST(Host, StoreCommandWithoutContestGetsAnError) {
  TempDir desktop;
  HostProcess host({"--desktop", desktop.path(), "--card-port", "0"});
  std::string reply = host.call("1:fetch_divisions:");
  EXPECT_EQ(reply.rfind("1:ERROR:", 0), 0u) << reply;
  // The host keeps answering.
  EXPECT_EQ(host.call("2:x"), "2:ERROR:Unknown function.");
}

TEST(Host, RepliesKeepTheOrderOfABurst) {
  TempDir desktop;
  HostProcess host({"--desktop", desktop.path(), "--card-port", "0"});
  std::string burst;
  for (int i = 1; i <= 200; ++i) burst += "\"" + std::to_string(i) + ":nope:\"\n";
  host.send_raw(burst);
  for (int i = 1; i <= 200; ++i)
    ASSERT_EQ(host.receive(), std::to_string(i) + ":ERROR:Unknown function.");
}

TEST(Host, OddInputIsSkippedAndTextSurvivesTheRoundTrip) {
  TempDir desktop;
  HostProcess host({"--desktop", desktop.path(), "--card-port", "0"});
  host.send_raw("not json\n\n\"unterminated\n");
  // Markup, quotes, non-ASCII and a lone surrogate in one name (a contest
  // name is one folder: no slash).
  host.send_raw("\"1:create_contest:<b>\\\"Q\\\"<b> \\u00e9 \\ud800\"\n");
  std::string reply = host.receive();
  EXPECT_EQ(reply, "1:");
  EXPECT_TRUE(fs::is_directory(desktop.path() + "/<b>\"Q\"<b> \xC3\xA9 \xEF\xBF\xBD"));
}

TEST(Host, OpenFileOptionAnswersTheDialog) {
  TempDir desktop;
  {
    HostProcess host({"--desktop", desktop.path(), "--card-port", "0"});
    EXPECT_EQ(host.call("1:open_contest:"), "1:None");
    EXPECT_EQ(host.call("2:create_contest:Fair"), "2:");
    host.close_input();
    EXPECT_EQ(host.wait(), 0);
  }
  std::string db = desktop.path() + "/Fair/contest.db";
  HostProcess host({"--desktop", desktop.path(), "--open-file", db, "--card-port", "0"});
  EXPECT_EQ(host.call("1:open_contest:anything"), "1:Fair");
  EXPECT_EQ(host.call("2:open_contest:"),
            "2:ERROR:A contest is already open, and only one contest can be open at a time. To "
            "open another contest, close Ringtally Zuzu and start it again.");
}

// The Contest section's last backup after a restart: the closing copy of
// the run before, from the contest's Backups folder.
TEST(Host, TheLastBackupIsKnownAfterARestart) {
  TempDir desktop;
  {
    HostProcess host({"--desktop", desktop.path(), "--card-port", "0"});
    EXPECT_EQ(host.result_of("create_contest:Fair"), "");
    EXPECT_EQ(host.result_of("save_division:" + fields({"none", "Junior", "3"})), "");
    host.close_input();
    EXPECT_EQ(host.wait(), 0);
  }
  const fs::path backups = fs::path(desktop.path()) / "Fair" / "Backups";
  // The newest by its minute, then by its number: "Fair 2026-12-11 1430 (2).db".
  std::pair<std::string, int> newest_order;
  std::string newest;
  for (const auto& entry : fs::directory_iterator(backups)) {
    const std::string name = entry.path().filename().string();
    ASSERT_EQ(name.rfind("Fair ", 0), 0u) << name;
    const size_t open = name.find(" (");
    const std::pair<std::string, int> order{name.substr(5, 15), open == std::string::npos ? 1 : std::stoi(name.substr(open + 2))};
    if (newest.empty() || order > newest_order) {
      newest_order = order;
      newest = name;
    }
  }
  const std::string stamp = newest_order.first;  // "2026-12-11 1430"

  HostProcess host({"--desktop", desktop.path(), "--open-file", desktop.path() + "/Fair/contest.db", "--card-port", "0"});
  EXPECT_EQ(host.result_of("open_contest:"), "Fair");
  std::vector<std::string> status = split_listing(host.result_of("fetch_backup_status:"));
  // The Windows host under Wine names the same file by its drive: Z:\tmp\...
  if (status.size() > 1 && status[1].rfind("Z:\\", 0) == 0) {
    status[1].erase(0, 2);
    std::replace(status[1].begin(), status[1].end(), '\\', '/');
  }
  EXPECT_EQ(status, (std::vector<std::string>{stamp.substr(0, 13) + ":" + stamp.substr(13),
                                              (backups / newest).string(), ""}));
}

TEST(Host, NotAContestFileIsClosedAgain) {
  TempDir desktop;
  std::string junk = desktop.path() + "/junk.db";
  FILE* f = fopen(junk.c_str(), "w");
  fputs("this is not a database, just some text that is long enough to look like a header\n", f);
  fclose(f);
  HostProcess host({"--desktop", desktop.path(), "--open-file", junk, "--card-port", "0"});
  std::string reply = host.call("1:open_contest:");
  EXPECT_EQ(reply.rfind("1:ERROR:", 0), 0u) << reply;
  EXPECT_EQ(host.call("2:create_contest:After"), "2:");
}

TEST(Host, SignalsShutDownInOrder) {
  for (int sig : {SIGTERM, SIGINT}) {
    TempDir desktop;
    HostProcess host({"--desktop", desktop.path(), "--card-port", "0"});
    EXPECT_EQ(host.call("1:create_contest:Sig"), "1:");
    EXPECT_TRUE(fs::exists(desktop.path() + "/Sig/contest.db-wal"));
    host.signal(sig);
    EXPECT_EQ(host.wait(), 0);
    // Closing the connection folds the journal back into the file.
    EXPECT_FALSE(fs::exists(desktop.path() + "/Sig/contest.db-wal"));
  }
}

TEST(Host, BadOptionsAreRefused) {
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"--card-port", "x"}, {"--card-port", "70000"}, {"--bogus", "1"}, {"--desktop"}}) {
    HostProcess host(args);
    EXPECT_EQ(host.wait(), 2);
  }
}

}  // namespace
