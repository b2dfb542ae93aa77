#include "app/automatic_backups.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "store/backup.h"
#include "store/database.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

using Clock = BackupSchedule::Clock;
using std::chrono::minutes;
using std::chrono::seconds;

TEST(BackupSchedule, DueAfterChangesAtMostOncePerInterval) {
  const Clock::time_point t0{};
  BackupSchedule schedule(minutes(5));
  struct Step {
    uint64_t changes;
    Clock::duration at;
    bool due;
  } const steps[] = {
      {0, seconds(0), false},             // just opened, nothing changed
      {3, seconds(1), true},              // the first change: at once
      {3, minutes(10), false},            // nothing since
      {4, minutes(10) + seconds(1), true},
      {5, minutes(15), false},            // within the interval
      {5, minutes(15) + seconds(1), true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.changes);
    EXPECT_EQ(schedule.is_due(step.changes, t0 + step.at), step.due);
    if (step.due) schedule.began(step.changes, t0 + step.at);
  }
  schedule.failed();  // the changes of a failed copy are copied next time
  EXPECT_TRUE(schedule.has_changes(5));
  EXPECT_TRUE(schedule.is_due(5, t0 + minutes(21)));
}

size_t copies_in(const std::string& folder) {
  size_t count = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) ++count;
  return count;
}

TEST(AutomaticBackups, CopyAfterChangesEveryFiveMinutesAtMostAndOnStop) {
  OpenContest contest;
  Clock::time_point now{};
  AutomaticBackups backups(kAutomaticBackupInterval, [&now] { return now; });
  const std::string folder = contest.folder() + "/Backups";
  auto idle_at = [&](Clock::duration at) {
    now = Clock::time_point{} + at;
    backups.on_idle();
    backups.wait();
    return copies_in(folder);
  };
  auto change = [](int id) {
    exec_sql("INSERT INTO divisions (id, name, team_size) VALUES (" + std::to_string(id) + ", 'D" +
             std::to_string(id) + "', 3);");
  };
  EXPECT_EQ(idle_at(seconds(1)), 1u);  // creating the contest was a change
  EXPECT_EQ(idle_at(minutes(30)), 1u);
  change(1);
  EXPECT_EQ(idle_at(minutes(31)), 2u);
  change(2);
  EXPECT_EQ(idle_at(minutes(35) + seconds(59)), 2u);
  EXPECT_EQ(idle_at(minutes(36)), 3u);
  change(3);
  backups.on_stop();
  EXPECT_EQ(copies_in(folder), 4u);
  const std::string last = split_listing(fetch_backup_status(""))[1];
  ASSERT_EQ(fs::path(last).parent_path(), fs::path(folder)) << last;
  close_database();
  ASSERT_TRUE(open_database(last));
  EXPECT_EQ(query_text("SELECT count(*) FROM divisions;"), "3");
  close_database();
}

TEST(AutomaticBackups, NothingChangedMeansNoClosingCopy) {
  OpenContest contest;
  AutomaticBackups backups;
  backups.on_idle();
  backups.wait();
  backups.on_stop();
  EXPECT_EQ(copies_in(contest.folder() + "/Backups"), 1u);
}

TEST(AutomaticBackups, AFailedCopyIsToldAndTriedAgain) {
  OpenContest contest;
  Clock::time_point now{};
  AutomaticBackups backups(kAutomaticBackupInterval, [&now] { return now; });
  // A file where the folder should be: the copy cannot be written.
  const std::string folder = contest.folder() + "/Backups";
  { std::ofstream blocker(folder); }
  backups.on_idle();
  backups.wait();
  EXPECT_NE(split_listing(fetch_backup_status(""))[2], "");
  fs::remove(folder);
  now += kAutomaticBackupInterval;
  backups.on_idle();
  backups.wait();
  EXPECT_EQ(copies_in(folder), 1u);
  EXPECT_EQ(split_listing(fetch_backup_status(""))[2], "");
}

}  // namespace
