#include "store/contest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "store/database.h"
#include "store/divisions.h"
#include "store/migrations.h"
#include "store/schema.h"
#include "store/schema_check.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

const char kAlreadyExists[] = "ERROR:This contest already exists on your desktop.";
const char kInvalidName[] = "ERROR:This is not a valid contest name.";
const char kSeparatorInName[] =
    "ERROR:A contest name cannot hold a slash, a backslash, a tab, a line break or any other "
    "control character.";
const char kCannotOpen[] = "ERROR:Critical failure, the database could not be opened.";
const char kNoName[] = "ERROR:Contest name could not be retrieved.";
const char kNotAContest[] = "ERROR:This file is not a contest database.";
const char kUnknownLayout[] =
    "ERROR:This file is not a Ringtally Zuzu contest, or another program has changed it, so it "
    "was not opened.";
const char kNewerVersion[] =
    "ERROR:This contest file was written by a newer version of Ringtally Zuzu.";
const char kOneContestAtATime[] =
    "ERROR:A contest is already open, and only one contest can be open at a time. To open "
    "another contest, close Ringtally Zuzu and start it again.";

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs `script` on the file at `path` on a connection of its own, as another
// program would, and closes it again.
void change_file(const std::string& path, const std::string& script) {
  ContestDatabase other;
  ASSERT_TRUE(other.open(path));
  ASSERT_TRUE(other.execute_script(script.c_str())) << script;
}

// True when `sql` (one statement) completes on the open contest.
bool try_sql(const std::string& sql) {
  Statement statement(sql.c_str());
  try {
    statement.step();
    return true;
  } catch (const DatabaseFailure&) {
    return false;
  }
}

bool folder_is_empty(const fs::path& path) { return fs::is_empty(path); }

// A temporary desktop; the open dialog answers `chosen_file`.
class ContestFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string folder = desktop.path();
    set_contest_platform({[folder] { return folder; },
                          [this](const std::string& start) {
                            dialog_started_in = start;
                            return chosen_file;
                          }});
  }
  void TearDown() override { close_database(); }
  fs::path at(const std::string& relative) const { return fs::path(desktop.path()) / relative; }
  // Creates contest `name` and closes it again, leaving only its file.
  std::string make_closed_contest(const std::string& name) {
    EXPECT_EQ(create_contest(name), "");
    close_database();
    return (at(name) / "contest.db").string();
  }

  TempDir desktop;
  std::string chosen_file;
  std::string dialog_started_in;
};

TEST_F(ContestFilesTest, CreateMakesTheFolderAndAnOpenDatabase) {
  EXPECT_EQ(create_contest("County Fair"), "");
  EXPECT_TRUE(contest_database().is_open());
  EXPECT_TRUE(fs::is_regular_file(at("County Fair/contest.db")));
  EXPECT_EQ(query_text("SELECT name FROM contest;"), "County Fair");
}

TEST_F(ContestFilesTest, NamesAreKeptAsTyped) {
  EXPECT_EQ(create_contest("2024 Spring Show é <b>\"Q\""), "");
  EXPECT_TRUE(fs::is_regular_file(at("2024 Spring Show é <b>\"Q\"/contest.db")));
  EXPECT_EQ(query_text("SELECT name FROM contest;"), "2024 Spring Show é <b>\"Q\"");
}

TEST_F(ContestFilesTest, ExistingPathsAndBadNamesCreateNothing) {
  fs::create_directory(at("Taken Folder"));
  std::ofstream(at("Taken File")) << "notes";
  const struct {
    std::string name;
    const char* result;
  } cases[] = {
      {"Taken Folder", kAlreadyExists},
      {"Taken File", kAlreadyExists},
      {"", kInvalidName},  // the desktop itself
      {"/abs", kInvalidName},
      {"../x", kInvalidName},
      {"..", kInvalidName},
      {".", kInvalidName},
      {"a/./b", kInvalidName},
      {"a/../b", kInvalidName},
      // One folder on the desktop, never one inside another.
      {"a/b", kSeparatorInName},
      {"2024/Spring Show", kSeparatorInName},
      {"a\\b", kSeparatorInName},
      {"line\nbreak", kSeparatorInName},
      {"tab\tname", kSeparatorInName},
      {std::string("nul\0byte", 8), kSeparatorInName},
      {"del\x7f", kSeparatorInName},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(answer_of(create_contest, c.name), c.result);
    EXPECT_FALSE(contest_database().is_open());
  }
  // Only the two entries made above remain, untouched.
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(desktop.path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 2);
  EXPECT_TRUE(folder_is_empty(at("Taken Folder")));
  EXPECT_EQ(fs::file_size(at("Taken File")), 5u);
  EXPECT_FALSE(fs::exists("/abs"));
}

TEST_F(ContestFilesTest, ASecondCreateLeavesAnEmptyFolderAndTheFirstContestOpen) {
  ASSERT_EQ(create_contest("First"), "");
  EXPECT_EQ(create_contest("Second"), kCannotOpen);
  EXPECT_TRUE(fs::is_directory(at("Second")));
  EXPECT_TRUE(folder_is_empty(at("Second")));
  EXPECT_EQ(create_contest("Second"), kAlreadyExists);
  EXPECT_EQ(query_text("SELECT name FROM contest;"), "First");
}

TEST_F(ContestFilesTest, SchemaIsWalWithEightStrictTablesAndTenTriggers) {
  ASSERT_EQ(create_contest("Show"), "");
  EXPECT_EQ(query_text("PRAGMA journal_mode;"), "wal");
  EXPECT_EQ(query_text("PRAGMA foreign_keys;"), "1");
  EXPECT_EQ(contest_database().busy_timeout(), 5000);
  EXPECT_EQ(query_text("SELECT group_concat(name, ',') FROM (SELECT name FROM pragma_table_list "
                       "WHERE schema = 'main' AND strict = 1 ORDER BY name);"),
            "card_log,class_types,classes,contest,contestants,divisions,judges_code,placings,teams");
  EXPECT_EQ(query_text("SELECT COUNT(*) FROM pragma_table_list WHERE schema = 'main' AND "
                       "type = 'table' AND name NOT LIKE 'sqlite_%';"),
            "9");
  EXPECT_EQ(query_text("SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_schema "
                       "WHERE type = 'trigger' ORDER BY name);"),
            "check_contestant_number_limit,check_team_number_limit,set_contestant_number,"
            "set_division_number,set_team_number,unscore_changed_placing,unscore_class_placings,"
            "validate_division_team_size,"
            "validate_team_requires_size,validate_team_requires_size_update");
  EXPECT_EQ(query_text("SELECT id || '|' || name || '|' || scored_at FROM contest;"),
            "1|Show|2020-01-01 00:00:00");
  EXPECT_FALSE(try_sql("INSERT INTO contest (name, scored_at) VALUES ('Two', 'x');"));
  EXPECT_FALSE(try_sql("INSERT INTO contest (id, name, scored_at) VALUES (2, 'Two', 'x');"));
  // STRICT: an INTEGER column takes no text.
  EXPECT_FALSE(try_sql("INSERT INTO divisions (name, team_size) VALUES ('Junior', 'three');"));
}

TEST_F(ContestFilesTest, OpenReturnsTheStoredNameAndSetsTheConnectionUp) {
  chosen_file = make_closed_contest("None of Them");
  EXPECT_EQ(open_contest("ignored"), "None of Them");
  EXPECT_EQ(dialog_started_in, desktop.path());
  EXPECT_TRUE(contest_database().is_open());
  EXPECT_EQ(query_text("PRAGMA foreign_keys;"), "1");
  EXPECT_EQ(contest_database().busy_timeout(), 5000);
  EXPECT_EQ(query_text("PRAGMA synchronous;"), "2");  // FULL
  EXPECT_EQ(query_text("PRAGMA journal_mode;"), "wal");
  // Another file is refused, before the dialog, and the open contest kept.
  chosen_file = (at("Other") / "contest.db").string();
  dialog_started_in.clear();
  EXPECT_EQ(open_contest(""), kOneContestAtATime);
  EXPECT_EQ(dialog_started_in, "");  // said before the dialog
  EXPECT_EQ(query_text("SELECT name FROM contest;"), "None of Them");
}

TEST_F(ContestFilesTest, CancelWithNothingOpenAnswersNone) {
  EXPECT_EQ(open_contest(""), "None");
  EXPECT_FALSE(contest_database().is_open());
}

TEST_F(ContestFilesTest, FilesThatAreNoUsableContestAreClosedAgain) {
  std::string empty_contest = make_closed_contest("Emptied");
  ASSERT_TRUE(open_database(empty_contest));
  exec_sql("DELETE FROM contest;");
  close_database();
  std::string text_file = at("notes.db").string();
  std::ofstream(text_file) << std::string(4096, 'x');
  std::string foreign_db = at("foreign.db").string();
  ASSERT_TRUE(open_database(foreign_db));
  exec_sql("CREATE TABLE things (id INTEGER);");
  close_database();
  const struct {
    std::string file;
    const char* result;  // nullptr: any "ERROR:" text
  } cases[] = {
      {empty_contest, kNoName},
      {text_file, nullptr},
      {foreign_db, nullptr},
      {at("missing/contest.db").string(), kCannotOpen},
      {desktop.path(), kCannotOpen},  // a folder
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    chosen_file = c.file;
    std::string result = open_contest("");
    if (c.result)
      EXPECT_EQ(result, c.result);
    else
      EXPECT_EQ(result.rfind("ERROR:", 0), 0u) << result;
    EXPECT_FALSE(contest_database().is_open());
  }
  chosen_file = text_file;
  EXPECT_EQ(open_contest(""), kNotAContest);
  EXPECT_FALSE(fs::exists(at("missing")));
  // Nothing was left open, so the organiser can go on at once.
  EXPECT_EQ(create_contest("Fresh"), "");
}

// Files that are not a contest of a known version, each as another program
// could leave one: refused with a sentence, closed, and not changed by a
// byte (nor given a -wal or -shm file beside it).
TEST_F(ContestFilesTest, FilesOfAnotherLayoutOrVersionAreRefusedAndLeftAsTheyWere) {
  const std::string newer = "PRAGMA user_version = " + std::to_string(kSchemaVersion + 1) + ";";
  const struct {
    const char* what;
    std::string script;  // run on a fresh contest file
    const char* result;
  } cases[] = {
      {"newer version", newer, kNewerVersion},
      {"much newer version", "PRAGMA user_version = 2000000000;", kNewerVersion},
      {"negative version", "PRAGMA user_version = -1;", kUnknownLayout},
      {"planted trigger rewriting a placing",
       "CREATE TRIGGER rewrite AFTER INSERT ON placings BEGIN "
       "UPDATE placings SET placing = 4321 WHERE id = NEW.id; END;",
       kUnknownLayout},
      {"trigger wiping placings", "CREATE TRIGGER wipe AFTER INSERT ON card_log BEGIN "
                                  "DELETE FROM placings; END;",
       kUnknownLayout},
      {"recursive trigger", "CREATE TRIGGER again AFTER UPDATE ON contest BEGIN "
                            "UPDATE contest SET name = name; END;",
       kUnknownLayout},
      {"endless view", "CREATE VIEW forever AS WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL "
                       "SELECT x + 1 FROM n) SELECT x FROM n;",
       kUnknownLayout},
      {"table shadowing a pragma", "CREATE TABLE pragma_database_list (name TEXT, file TEXT);",
       kUnknownLayout},
      {"extra index", "CREATE INDEX by_name ON contestants (name);", kUnknownLayout},
      {"extra column", "ALTER TABLE contest ADD COLUMN note TEXT;", kUnknownLayout},
      {"missing column", "ALTER TABLE card_log DROP COLUMN value;", kUnknownLayout},
      {"missing table", "DROP TABLE card_log;", kUnknownLayout},
      {"missing trigger", "DROP TRIGGER unscore_changed_placing;", kUnknownLayout},
      {"changed trigger",
       "DROP TRIGGER set_division_number; CREATE TRIGGER set_division_number AFTER INSERT ON "
       "divisions BEGIN UPDATE divisions SET number = 1000 WHERE id = NEW.id; END;",
       kUnknownLayout},
      {"statistics table", "ANALYZE;", kUnknownLayout},
      {"current layout as an older version", "PRAGMA user_version = 0;", kUnknownLayout},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = make_closed_contest("Planted " + std::to_string(++n));
    change_file(path, c.script);
    const std::string before = file_bytes(path);
    chosen_file = path;
    EXPECT_EQ(open_contest(""), c.result);
    EXPECT_FALSE(contest_database().is_open());
    EXPECT_EQ(file_bytes(path), before);
    EXPECT_FALSE(fs::exists(path + "-wal"));
    EXPECT_FALSE(fs::exists(path + "-shm"));
  }
}

TEST_F(ContestFilesTest, FilesThatAreNotSqliteAreRefusedAndLeftAsTheyWere) {
  const struct {
    const char* name;
    std::string bytes;
    const char* result;
  } cases[] = {
      {"text.db", "this is not a database, just some text that is long enough\n", kNotAContest},
      {"header only.db", std::string("SQLite format 3\0", 16) + std::string(84, '\xff'),
       kNotAContest},
      {"empty.db", "", kUnknownLayout},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = at(c.name).string();
    std::ofstream(path, std::ios::binary) << c.bytes;
    chosen_file = path;
    EXPECT_EQ(open_contest(""), c.result);
    EXPECT_FALSE(contest_database().is_open());
    EXPECT_EQ(file_bytes(path), c.bytes);
    EXPECT_FALSE(fs::exists(path + "-wal"));
  }
}

TEST_F(ContestFilesTest, NewContestsHaveTheCurrentVersionAndItsLayout) {
  ASSERT_EQ(create_contest("Show"), "");
  EXPECT_EQ(query_text("PRAGMA user_version;"), std::to_string(kSchemaVersion));
  EXPECT_EQ(read_layout(contest_database()), expected_layout(kSchemaVersion));
  EXPECT_EQ(query_text("PRAGMA trusted_schema;"), "0");
  // Defensive: the schema cannot be written as a table.
  exec_sql("PRAGMA writable_schema = ON;");
  EXPECT_THROW(Statement("UPDATE sqlite_schema SET sql = '' WHERE name = 'contest';"),
               DatabaseFailure);
}

// Files as earlier versions wrote them: before versions (with or without the
// card log, which that program added on open) and each later version, with
// a score left stale by the clock-driven pass of that time.
TEST_F(ContestFilesTest, OlderVersionsAreMigratedAndTheirScoresMarkedForRescoring) {
  struct Case {
    int version;
    bool card_log;
  };
  const Case cases[] = {{0, false}, {0, true}, {1, true}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + (c.card_log ? " with card log" : ""));
    const std::string path = at("Old " + std::to_string(++n) + ".db").string();
    {
      ContestDatabase old;
      ASSERT_TRUE(old.open(path));
      ASSERT_TRUE(old.execute_script("PRAGMA journal_mode = WAL;"));
      for (const char* script : layout_scripts(c.version > 0 ? c.version : (c.card_log ? 1 : 0)))
        ASSERT_TRUE(old.execute_script(script));
      const std::string rows =
          "PRAGMA user_version = " + std::to_string(c.version) + ";"
          "INSERT INTO contest (name, scored_at) VALUES ('Fair 2019', '2099-01-01 00:00:00');"
          "INSERT INTO divisions (name) VALUES ('Open');"
          "INSERT INTO teams (division_no, name, type) VALUES (1000, 'Reds', 'Indiv');"
          "INSERT INTO contestants (team_no, name) VALUES (1010, 'Ann');"
          "INSERT INTO class_types (name) VALUES ('Beef');"
          "INSERT INTO classes (type_id, name, placing, cuts, timestamp) "
          "VALUES (1, 'Steers', 1234, 253, '2019-05-01 10:00:00');"
          "INSERT INTO placings (class_id, contestant_no, placing, placing_score, total_score, "
          "timestamp) VALUES (1, 1011, 4321, 48, 48, '2019-05-01 10:00:00');";
      ASSERT_TRUE(old.execute_script(rows.c_str()));
    }
    chosen_file = path;
    ASSERT_EQ(open_contest(""), "Fair 2019");
    EXPECT_EQ(query_text("PRAGMA user_version;"), std::to_string(kSchemaVersion));
    EXPECT_EQ(read_layout(contest_database()), expected_layout(kSchemaVersion));
    EXPECT_EQ(query_text("SELECT COUNT(*) FROM placings WHERE placing_score IS NULL AND "
                         "total_score IS NULL;"),
              "1");
    EXPECT_EQ(query_text("SELECT COUNT(*) FROM card_log;"), "0");
    close_database();
    // Opened again, it is a current file and nothing needs migrating.
    ASSERT_EQ(open_contest(""), "Fair 2019");
    close_database();
  }
}

TEST_F(ContestFilesTest, NamesWithControlCharactersFromOlderFilesListAsSpaces) {
  const std::string path = make_closed_contest("Fair");
  change_file(path,
              "UPDATE contest SET name = 'Fair' || char(31) || 'Day';"
              "INSERT INTO divisions (name, team_size) VALUES ('Sen' || char(31) || 'ior' || "
              "char(10) || 'x', 2);");
  chosen_file = path;
  EXPECT_EQ(open_contest(""), "Fair Day");
  EXPECT_EQ(fetch_divisions(""), fields({"1", "Sen ior x", "2", "1000"}));
}

// The numbering rules live in the schema's triggers; exercised here with
// plain SQL so that they hold whichever command writes the rows.
class SchemaNumberingTest : public ::testing::Test {
 protected:
  void add_division(const std::string& name) {
    exec_sql("INSERT INTO divisions (name) VALUES ('" + name + "');");
  }
  bool add_team(int division, const std::string& name) {
    return try_sql("INSERT INTO teams (division_no, name, type) VALUES (" +
                   std::to_string(division) + ", '" + name + "', 'Indiv');");
  }
  bool add_contestant(int team, const std::string& name) {
    return try_sql("INSERT INTO contestants (team_no, name) VALUES (" + std::to_string(team) +
                   ", '" + name + "');");
  }
  std::string numbers(const std::string& table) {
    return query_text("SELECT group_concat(number, ',') FROM (SELECT number FROM " + table +
                      " ORDER BY id);");
  }
  OpenContest contest;
};

TEST_F(SchemaNumberingTest, FirstNumbersOfEachLevel) {
  add_division("Junior");
  add_division("Senior");
  ASSERT_TRUE(add_team(1000, "Red"));
  ASSERT_TRUE(add_team(1000, "Gold"));
  ASSERT_TRUE(add_team(2000, "Red"));
  ASSERT_TRUE(add_contestant(1010, "Ann"));
  ASSERT_TRUE(add_contestant(2010, "Bo"));
  EXPECT_EQ(numbers("divisions"), "1000,2000");
  EXPECT_EQ(numbers("teams"), "1010,1020,2010");
  EXPECT_EQ(numbers("contestants"), "1011,2011");
}

TEST_F(SchemaNumberingTest, OnlyTheLargestNumberIsReused) {
  add_division("Junior");
  for (const char* name : {"A", "B", "C"}) ASSERT_TRUE(add_team(1000, name));
  exec_sql("DELETE FROM teams WHERE number = 1020;");
  ASSERT_TRUE(add_team(1000, "D"));
  exec_sql("DELETE FROM teams WHERE number = 1040;");
  ASSERT_TRUE(add_team(1000, "E"));
  EXPECT_EQ(numbers("teams"), "1010,1030,1040");
  for (const char* name : {"Ann", "Bo", "Cy"}) ASSERT_TRUE(add_contestant(1010, name));
  exec_sql("DELETE FROM contestants WHERE number = 1013;");
  ASSERT_TRUE(add_contestant(1010, "Di"));
  exec_sql("DELETE FROM contestants WHERE number = 1012;");
  ASSERT_TRUE(add_contestant(1010, "Ed"));
  EXPECT_EQ(numbers("contestants"), "1011,1013,1014");
  add_division("Senior");
  add_division("Youth");
  exec_sql("DELETE FROM divisions WHERE number = 3000;");
  add_division("Open");
  EXPECT_EQ(numbers("divisions"), "1000,2000,3000");
}

TEST_F(SchemaNumberingTest, NineDivisionsAtMostEvenAfterDeletes) {
  for (int i = 1; i <= 9; ++i) add_division("D" + std::to_string(i));
  EXPECT_EQ(query_text("SELECT MAX(number) FROM divisions;"), "9000");
  EXPECT_FALSE(try_sql("INSERT INTO divisions (name) VALUES ('D10');"));
  exec_sql("DELETE FROM divisions WHERE number = 5000;");
  EXPECT_FALSE(try_sql("INSERT INTO divisions (name) VALUES ('D10');"));
  EXPECT_EQ(query_text("SELECT COUNT(*) FROM divisions;"), "8");
}

TEST_F(SchemaNumberingTest, NinetyNineTeamsADivisionAtMostEvenAfterDeletes) {
  add_division("Junior");
  add_division("Senior");
  for (int i = 1; i <= 99; ++i) ASSERT_TRUE(add_team(1000, "T" + std::to_string(i)));
  EXPECT_EQ(query_text("SELECT MAX(number) FROM teams;"), "1990");
  EXPECT_FALSE(add_team(1000, "T100"));
  exec_sql("DELETE FROM teams WHERE number = 1500;");
  EXPECT_FALSE(add_team(1000, "T100"));
  EXPECT_TRUE(add_team(2000, "T100"));  // the limit is per division
  EXPECT_EQ(query_text("SELECT COUNT(*) FROM teams;"), "99");
}

TEST_F(SchemaNumberingTest, NineContestantsATeamAtMost) {
  add_division("Junior");
  ASSERT_TRUE(add_team(1000, "Red"));
  ASSERT_TRUE(add_team(1000, "Gold"));
  for (int i = 1; i <= 9; ++i) ASSERT_TRUE(add_contestant(1010, "C" + std::to_string(i)));
  EXPECT_EQ(query_text("SELECT MAX(number) FROM contestants;"), "1019");
  EXPECT_FALSE(add_contestant(1010, "C10"));
  exec_sql("DELETE FROM contestants WHERE number = 1015;");
  EXPECT_FALSE(add_contestant(1010, "C10"));
  EXPECT_TRUE(add_contestant(1020, "C10"));
  EXPECT_EQ(query_text("SELECT number FROM contestants WHERE name = 'C10';"), "1021");
}

TEST_F(SchemaNumberingTest, TeamTypeTeamNeedsADivisionTeamSize) {
  add_division("Open");
  exec_sql("INSERT INTO divisions (name, team_size) VALUES ('Junior', 3);");
  EXPECT_FALSE(try_sql("INSERT INTO teams (division_no, name, type) VALUES (1000, 'A', 'Team');"));
  EXPECT_FALSE(try_sql("INSERT INTO teams (division_no, name, type) VALUES (3000, 'A', 'Team');"));
  ASSERT_TRUE(try_sql("INSERT INTO teams (division_no, name, type) VALUES (1000, 'A', 'Indiv');"));
  EXPECT_FALSE(try_sql("UPDATE teams SET type = 'Team' WHERE number = 1010;"));
  ASSERT_TRUE(try_sql("INSERT INTO teams (division_no, name, type) VALUES (2000, 'B', 'Team');"));
  EXPECT_FALSE(try_sql("UPDATE divisions SET team_size = NULL WHERE number = 2000;"));
  EXPECT_TRUE(try_sql("UPDATE divisions SET team_size = 4 WHERE number = 2000;"));
}

}  // namespace
