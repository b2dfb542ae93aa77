#include "store/backup.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "store/contest.h"
#include "store/database.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> files_in(const std::string& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    names.insert(it->path().filename().string());
  return names;
}

bool is_error(const std::string& outcome) { return outcome.rfind("ERROR:", 0) == 0; }

// A tmpfs mounted over a fresh folder for the test's life; `mounted` false
// when this process may not mount.
class TinyDisk {
 public:
  explicit TinyDisk(const char* size) {
    const std::string options = std::string("size=") + size;
    mounted_ = mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
    if (!mounted_) why_ = std::strerror(errno);
  }
  ~TinyDisk() {
    if (mounted_) umount2(dir_.path().c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  const std::string& path() const { return dir_.path(); }
  bool make_read_only() {
    return mount(nullptr, dir_.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  TempDir dir_;
  bool mounted_ = false;
  std::string why_;
};

// Fills the disk at `folder` until it takes no more.
void fill_up(const std::string& folder) {
  std::ofstream filler(folder + "/filler", std::ios::binary);
  const std::string block(4096, 'x');
  for (int i = 0; i < 100000 && filler.write(block.data(), block.size()); ++i) {
  }
}

TEST(BackupNames, AreTheContestNameDateTimeAndNumber) {
  struct Case {
    const char* contest;
    int copy;
    const char* expected;
  } const cases[] = {
      {"County Fair 2026", 1, "County Fair 2026 2026-12-11 1430.db"},
      {"County Fair 2026", 2, "County Fair 2026 2026-12-11 1430 (2).db"},
      {"North/South: A*B?", 1, "North-South- A-B- 2026-12-11 1430.db"},
      {"Trailing dots. ", 1, "Trailing dots 2026-12-11 1430.db"},
      {"", 1, "Contest 2026-12-11 1430.db"},
  };
  for (const Case& c : cases) EXPECT_EQ(backup_file_name(c.contest, "2026-12-11 1430", c.copy), c.expected);
}

class BackupTest : public ::testing::Test {
 protected:
  OpenContest contest_;
  BackupSource source() { return backup_source(); }
};

TEST_F(BackupTest, OwnBackupIsAStandaloneCheckedCopyThatOpensFromItsOwnFolder) {
  exec_sql("INSERT INTO divisions (id, name, team_size) VALUES (1, 'Junior', 3);");
  const std::string copy = backup_contest("");
  ASSERT_FALSE(is_error(copy)) << copy;
  EXPECT_EQ(fs::path(copy).parent_path(), fs::path(contest_.folder()) / "Backups");
  EXPECT_EQ(fs::path(copy).filename(), backup_file_name("Test", backup_stamp(std::time(nullptr)), 1));
  EXPECT_EQ(check_integrity(copy), "ok");
  // Only the copy: nothing the engine needs lies beside it.
  EXPECT_EQ(files_in(fs::path(copy).parent_path().string()), std::set<std::string>{fs::path(copy).filename().string()});
  std::vector<std::string> status = split_listing(fetch_backup_status(""));
  ASSERT_EQ(status.size(), 3u);
  EXPECT_EQ(status[0].size(), 16u) << status[0];
  EXPECT_EQ(status[1], copy);

  // Restoring: the copy alone, moved elsewhere, opens as the contest and
  // keeps its own copies beside itself.
  close_database();
  TempDir elsewhere;
  const std::string moved = elsewhere.path() + "/restored.db";
  fs::copy_file(copy, moved);
  set_contest_platform({[] { return std::string(); }, [moved](const std::string&) { return moved; }});
  ASSERT_EQ(open_contest(""), "Test");
  EXPECT_EQ(contest_database().file_path(), moved);
  EXPECT_EQ(query_text("SELECT name FROM divisions;"), "Junior");
  const std::string again = backup_contest("");
  EXPECT_EQ(fs::path(again).parent_path(), fs::path(elsewhere.path()) / "Backups") << again;
}

TEST_F(BackupTest, CopiesInTheSameMinuteEachGetTheirOwnName) {
  TempDir stick;
  std::set<std::string> made;
  for (int i = 0; i < 3; ++i) made.insert(write_backup(source(), stick.path(), "2026-12-11 1430"));
  EXPECT_EQ(made, (std::set<std::string>{stick.path() + "/Test 2026-12-11 1430.db",
                                          stick.path() + "/Test 2026-12-11 1430 (2).db",
                                          stick.path() + "/Test 2026-12-11 1430 (3).db"}));
  for (const std::string& copy : made) EXPECT_EQ(check_integrity(copy), "ok") << copy;
}

TEST_F(BackupTest, AFolderThatCannotTakeTheCopyAnswersASentenceNamingItAndLeavesNothing) {
  TempDir stick;
  const std::string missing = stick.path() + "/unplugged";
  std::string outcome = backup_contest(missing);
  EXPECT_EQ(outcome, "ERROR:No backup was made, because the folder " + missing +
                         " could not be found. Check that it exists and that the USB stick is plugged in.");
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_EQ(backup_contest("relative/folder"), "ERROR:The backup folder must be given as a full path.");

  TinyDisk disk("256k");
  if (!disk.mounted()) GTEST_SKIP() << "a tmpfs could not be mounted (" << disk.why() << "); the full disk is not tried";
  fill_up(disk.path());
  outcome = backup_contest(disk.path());
  EXPECT_EQ(outcome, "ERROR:The backup could not be written to the folder " + disk.path() +
                         ". Check that the disk has free space and that the folder can be written to.");
  EXPECT_EQ(files_in(disk.path()), std::set<std::string>{"filler"});
  // The contest carries on.
  exec_sql("INSERT INTO divisions (id, name, team_size) VALUES (1, 'Junior', 3);");
  EXPECT_EQ(query_text("SELECT count(*) FROM divisions;"), "1");
  fs::remove(disk.path() + "/filler");
  EXPECT_FALSE(is_error(backup_contest(disk.path())));
}

TEST_F(BackupTest, OldCopiesBeyondTheNewestKeptAreRemovedAndOtherFilesStay) {
  TempDir folder;
  std::set<std::string> expected = {"notes.txt", "Other 2020-01-01 0000.db", "Test 2020-01-01 0000.txt"};
  for (const std::string& name : expected) std::ofstream(folder.path() + "/" + name) << "x";
  // 24 copies over two days, with a second copy in some minutes; the
  // oldest is the one just made (a clock set back) and stays.
  std::vector<std::string> copies;
  for (int day = 10; day <= 11; ++day)
    for (int hour = 10; hour < 16; ++hour)
      for (int copy = 1; copy <= 2; ++copy) {
        const std::string stamp = "2026-12-" + std::to_string(day) + " " + std::to_string(hour) + "00";
        copies.push_back(backup_file_name("Test", stamp, copy));
        std::ofstream(folder.path() + "/" + copies.back()) << "x";
      }
  const std::string spared = folder.path() + "/" + backup_file_name("Test", "2020-01-01 0000", 1);
  std::ofstream(spared) << "x";
  remove_old_backups(folder.path(), "Test", kKeptBackups, spared);
  expected.insert(fs::path(spared).filename().string());
  // copies run oldest to newest, "(2)" after its minute's first.
  expected.insert(copies.end() - (kKeptBackups - 1), copies.end());
  EXPECT_EQ(files_in(folder.path()), expected);
}

// A copy cut off midway (a power cut, an ended process) leaves its
// temporary file and perhaps the engine's side files; the next copy into the
// contest's own folder clears them, and nothing else.
TEST_F(BackupTest, TheLeftoversOfACopyCutOffAreClearedByTheNextOwnCopy) {
  const fs::path folder = fs::path(contest_.folder()) / kBackupsFolderName;
  fs::create_directory(folder);
  const std::string cut = "." + backup_file_name("Test", "2026-12-11 1430", 1) + ".3.partial";
  const std::set<std::string> others = {"notes.txt", "." + backup_file_name("Other", "2026-12-11 1430", 1) + ".1.partial",
                                        ".Test notes.partial.txt", backup_file_name("Test", "2026-12-10 0900", 1)};
  for (const std::string& name : {cut, cut + "-journal", cut + "-wal"}) std::ofstream(folder / name) << "x";
  for (const std::string& name : others) std::ofstream(folder / name) << "x";
  const std::string copy = backup_contest("");
  ASSERT_FALSE(is_error(copy)) << copy;
  std::set<std::string> expected = others;
  expected.insert(fs::path(copy).filename().string());
  EXPECT_EQ(files_in(folder.string()), expected);

  // A folder the organiser chose is never cleared.
  TempDir stick;
  std::ofstream(stick.path() + "/" + cut) << "x";
  ASSERT_FALSE(is_error(backup_contest(stick.path())));
  EXPECT_EQ(files_in(stick.path()).count(cut), 1u);
}

// Clearing leftovers never takes the file of a copy this process is making.
TEST_F(BackupTest, ClearingLeftoversSparesTheCopiesBeingMade) {
  // A file of some 1 MB, so that each copy takes a while.
  exec_sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
           "INSERT INTO card_log (time, address, kind, value, outcome) "
           "SELECT '2026-12-11 14:30:00', '127.0.0.2', 'placing', printf('%0200d', i), 'stored' FROM n;");
  const std::string folder = own_backup_folder(source().file);
  fs::create_directory(folder);
  std::atomic<bool> done{false};
  std::thread clearing([&] {
    while (!done) remove_leftover_copies(folder, "Test");
  });
  std::vector<std::string> failed;
  for (int i = 0; i < 20; ++i) {
    const std::string outcome = write_backup(source(), folder, "2026-12-11 1430");
    if (is_error(outcome)) failed.push_back(outcome);
  }
  done = true;
  clearing.join();
  EXPECT_EQ(failed, std::vector<std::string>{});
}

// After a restart the session has made no copy yet: the last one is the
// newest of this contest's copies in its Backups folder, by the minute and
// number in their names; anything else there is passed over.
TEST_F(BackupTest, TheLastCopyAfterARestartIsTheNewestInTheBackupsFolder) {
  // When and where; the third field is the automatic copies' trouble.
  auto status = [] {
    std::vector<std::string> fields = split_listing(fetch_backup_status(""));
    EXPECT_EQ(fields.size(), 3u);
    fields.resize(2);
    return fields;
  };
  EXPECT_EQ(status(), (std::vector<std::string>{"", ""}));  // no Backups folder yet
  const fs::path folder = fs::path(contest_.folder()) / kBackupsFolderName;
  fs::create_directory(folder);
  EXPECT_EQ(status(), (std::vector<std::string>{"", ""}));
  for (const char* name : {"Test 2026-12-10 2359.db", "Test 2026-12-11 1430.db", "Test 2026-12-11 1430 (2).db",
                           "Test 2026-12-11 0930 (3).db",
                           // Not this contest's copies, or not copies at all:
                           "Other 2027-01-01 0000.db", "Test 2027-01-01 0000.txt", "Test 2027-01-01.db",
                           ".Test 2027-01-01 0000.db.1.partial", "notes.txt"})
    std::ofstream(folder / name) << "x";
  fs::create_directory(folder / "Test 2027-02-02 0000.db");  // a folder, not a copy
  EXPECT_EQ(status(), (std::vector<std::string>{"2026-12-11 14:30", (folder / "Test 2026-12-11 1430 (2).db").string()}));

  // A copy of this session, wherever it went, is the last one from then on.
  TempDir stick;
  const std::string copy = backup_contest(stick.path());
  ASSERT_FALSE(is_error(copy)) << copy;
  const std::string stamp = copy.substr(stick.path().size() + 6, 15);  // after "/Test "
  EXPECT_EQ(status(), (std::vector<std::string>{stamp.substr(0, 13) + ":" + stamp.substr(13), copy}));

  // Another contest opened later in the same process knows nothing of it.
  close_database();
  EXPECT_EQ(status(), (std::vector<std::string>{"", ""}));
  OpenContest other;
  EXPECT_EQ(status(), (std::vector<std::string>{"", ""}));
}

// The organiser's copy is read on the worker and made on any thread: what
// the worker wrote after asking is in the copy as well, and a refusal known
// at once is answered without one.
TEST_F(BackupTest, TheCopyIsMadeOnAnotherThreadFromWhatTheWorkerRead) {
  TempDir stick;
  BackupJob job = prepare_backup_contest(stick.path());
  EXPECT_EQ(job.answer, "");
  exec_sql("INSERT INTO divisions (id, name, team_size) VALUES (1, 'Junior', 3);");
  std::string copy;
  std::thread([&] { copy = make_backup(job); }).join();
  ASSERT_EQ(copy.rfind(stick.path() + "/Test ", 0), 0u) << copy;
  EXPECT_EQ(check_integrity(copy), "ok");
  EXPECT_EQ(split_listing(fetch_backup_status(""))[1], copy);

  job = prepare_backup_contest("relative/folder");
  EXPECT_EQ(make_backup(job), "ERROR:The backup folder must be given as a full path.");
  EXPECT_EQ(files_in(stick.path()), std::set<std::string>{fs::path(copy).filename().string()});
  close_database();
  EXPECT_THROW(prepare_backup_contest(stick.path()), DatabaseNotOpen);
}

// The chooser, asked on the worker: missing, cancelled, and a folder chosen,
// which takes the copy; it starts in the contest's folder.
TEST_F(BackupTest, TheChosenFolderTakesTheCopy) {
  TempDir stick;
  set_backup_folder_chooser(nullptr);
  EXPECT_EQ(backup_contest_to_chosen_folder(""), "ERROR:A folder can be chosen only from the application window.");
  set_backup_folder_chooser([](const std::string&) { return std::string(); });
  EXPECT_EQ(backup_contest_to_chosen_folder(""), "None");
  std::string started_in;
  set_backup_folder_chooser([&](const std::string& start) {
    started_in = start;
    return stick.path();
  });
  const BackupJob job = prepare_backup_to_chosen_folder("");
  set_backup_folder_chooser(nullptr);
  EXPECT_EQ(started_in, contest_.folder());
  EXPECT_EQ(files_in(stick.path()), std::set<std::string>{});  // nothing until the copy is made
  const std::string copy = make_backup(job);
  EXPECT_EQ(fs::path(copy).parent_path(), fs::path(stick.path())) << copy;
}

TEST_F(BackupTest, AContestOnAReadOnlyMediumIsRefusedAtOnce) {
  TinyDisk disk("4m");
  if (!disk.mounted()) GTEST_SKIP() << "a tmpfs could not be mounted (" << disk.why() << "); no read-only medium to try";
  const std::string copy = backup_contest(disk.path());
  ASSERT_FALSE(is_error(copy)) << copy;
  ASSERT_TRUE(disk.make_read_only());
  close_database();
  set_contest_platform({[] { return std::string(); }, [copy](const std::string&) { return copy; }});
  EXPECT_EQ(open_contest(""),
            "ERROR:The contest file cannot be written. Check that the contest folder and its file "
            "can be written to.");
  EXPECT_FALSE(contest_database().is_open());
}

}  // namespace
