// Scores through the real ringtally-host while its clock is wrong: the host
// is run under Debian's faketime, a contest scored under one clock and then
// changed under another, as a clock set back by NTP or daylight saving, a
// dead clock battery or a second laptop would leave it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

const char kFaketime[] = "/usr/bin/faketime";

// RINGTALLY_HOST_WRAPPER set to a script that runs the host under faketime
// at `offset` ("-1h", "+1y", ...) for as long as the object lives.
class FakeClock {
 public:
  FakeClock(const TempDir& folder, const std::string& offset)
      : script_(folder.path() + "/faketime" + std::to_string(++count_) + ".sh") {
    std::ofstream(script_) << "#!/bin/sh\nexec " << kFaketime
                           << " -m --exclude-monotonic -f '" << offset << "' \"$@\"\n";
    fs::permissions(script_, fs::perms::owner_all);
    setenv("RINGTALLY_HOST_WRAPPER", script_.c_str(), 1);
  }
  ~FakeClock() { unsetenv("RINGTALLY_HOST_WRAPPER"); }

 private:
  static int count_;
  std::string script_;
};
int FakeClock::count_ = 0;

// Placing score of every placing in Individual Scores, as "name/class=score".
std::vector<std::string> scores_of(HostProcess& host) {
  const std::vector<std::string> fields = split_listing(host.result_of("fetch_indiv_scores:"));
  std::vector<std::string> scores;
  for (size_t i = 0; i + 8 <= fields.size(); i += 8)
    scores.push_back(fields[i] + "/" + fields[i + 2] + "=" + fields[i + 5]);
  return scores;
}

class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (getenv("RINGTALLY_HOST_WRAPPER")) GTEST_SKIP() << "the host already runs through a wrapper";
    ASSERT_TRUE(fs::exists(kFaketime)) << "faketime is missing: run scripts/install-deps";
  }
  std::vector<std::string> host_args(bool open) const {
    std::vector<std::string> args = {"--desktop", desktop.path(), "--card-port", "0"};
    if (open) args.insert(args.end(), {"--open-file", desktop.path() + "/Fair/contest.db"});
    return args;
  }
  TempDir desktop;
  TempDir scripts;
};

TEST_F(ClockTest, ChangesAreScoredWhateverTheClockDidSinceTheLastScores) {
  // Each contest is set up, then scored, then changed, by three runs of the
  // host under three clocks: the first two hours or days before the last,
  // as on a contest day.
  const struct {
    const char* what;
    const char* set_up;   // the clock when the contest was set up
    const char* scored;   // when its scores were last shown
    const char* changed;  // and when it was changed after that
  } cases[] = {
      {"clock set back an hour", "-3h", "+0", "-1h"},
      {"clock set back a day", "-3d", "+0", "-1d"},
      {"clock set forward, then back", "+0", "+1d", "+0"},
      {"scored where the clock was a year ahead", "+364d", "+365d", "+0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(desktop.path() + "/Fair");
    {
      FakeClock clock(scripts, c.set_up);
      HostProcess host(host_args(false));
      ASSERT_EQ(host.result_of("create_contest:Fair"), "");
      ASSERT_EQ(host.result_of("save_division:" + fields({"none", "Senior", "2"})), "");
      ASSERT_EQ(host.result_of("save_team:" + fields({"none", "1000", "Reds", "Team", "Coach"})), "");
      ASSERT_EQ(host.result_of("call_save_contestant:" + fields({"none", "1010", "Ann"})), "");
      ASSERT_EQ(host.result_of("call_save_contestant:" + fields({"none", "1010", "Ben"})), "");
      ASSERT_EQ(host.result_of("save_class_type:" + fields({"none", "Beef"})), "");
      ASSERT_EQ(host.result_of("save_class:" + fields({"none", "1", "Steers", "1234", "253"})), "");
      ASSERT_EQ(host.result_of("save_class:" + fields({"none", "1", "Heifers", "4123", "321"})), "");
      ASSERT_EQ(host.result_of("save_placing:" + fields({"none", "1", "1011", "2134"})), "");
      ASSERT_EQ(host.result_of("save_placing:" + fields({"none", "2", "1011", "1234"})), "");
      host.close_input();
      ASSERT_EQ(host.wait(), 0);
    }
    {
      FakeClock clock(scripts, c.scored);
      HostProcess host(host_args(true));
      ASSERT_EQ(host.result_of("open_contest:"), "Fair");
      ASSERT_EQ(scores_of(host), (std::vector<std::string>{"Ann/Steers=48", "Ann/Heifers=36"}));
      host.close_input();
      ASSERT_EQ(host.wait(), 0);
    }
    FakeClock clock(scripts, c.changed);
    HostProcess host(host_args(true));
    ASSERT_EQ(host.result_of("open_contest:"), "Fair");
    // A corrected placing, a new one from a phone, a corrected class.
    ASSERT_EQ(host.result_of("save_placing:" + fields({"1", "1", "1011", "4321"})), "");
    ASSERT_EQ(host.result_of("save_card_placing:" + fields({"127.0.0.1", "1012", "1", "1243"})),
              "true");
    ASSERT_EQ(host.result_of("save_class:" + fields({"2", "1", "Heifers", "1234", "253"})), "");
    EXPECT_EQ(scores_of(host),
              (std::vector<std::string>{"Ann/Steers=15", "Ann/Heifers=50", "Ben/Steers=47"}));
    // And once more after those scores were stored under this clock.
    ASSERT_EQ(host.result_of("save_placing:" + fields({"1", "1", "1011", "1234"})), "");
    EXPECT_EQ(scores_of(host),
              (std::vector<std::string>{"Ann/Steers=50", "Ann/Heifers=50", "Ben/Steers=47"}));
    host.close_input();
    EXPECT_EQ(host.wait(), 0);
  }
}

}  // namespace
