#include "scoring/scoring_pass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scoring/test_contest.h"
#include "store/contest.h"
#include "store/database.h"
#include "store/migrations.h"
#include "tests/test_support.h"

namespace {

using namespace test_contest;

const char kOld[] = "2024-03-01 09:00:00";  // before any pass of these tests

std::vector<std::vector<std::string>> rows_of(const std::string& listing, size_t width) {
  std::vector<std::string> all = split_fields(listing);
  // A trailing empty field is dropped by split_fields; a row ending in NULL
  // loses it, so pad back to whole rows.
  while (all.size() % width) all.push_back("");
  std::vector<std::vector<std::string>> rows;
  for (size_t i = 0; i < all.size(); i += width)
    rows.emplace_back(all.begin() + i, all.begin() + i + width);
  return rows;
}

std::string scored_at() { return query_text("SELECT scored_at FROM contest;"); }

std::string placing_score(int placing_id) {
  return query_text("SELECT placing_score FROM placings WHERE id = " +
                    std::to_string(placing_id) + ";");
}

// Stamps a score by hand without touching the timestamp, so a later pass
// that rewrites it is visible.
void stamp_score(int placing_id, int score) {
  exec_sql("UPDATE placings SET placing_score = " + std::to_string(score) +
           " WHERE id = " + std::to_string(placing_id) + ";");
}

class ScoringPass : public ::testing::Test {
 protected:
  void SetUp() override {
    const int division = add_division("Senior", 2);
    const int team = add_team(division, "Alpha", "Team", "Coach");
    ann = add_contestant(team, "Ann");
    ben = add_contestant(team, "Ben");
    type = add_class_type("Beef");
  }

  OpenContest contest;
  int ann = 0, ben = 0, type = 0;
};

TEST_F(ScoringPass, WorkedExamplesThroughSavedClassesAndPlacings) {
  struct Case {
    int official, cuts, contestant;
    const char* score;
  };
  const Case cases[] = {
      {1234, 253, 1234, "50"}, {1234, 253, 2134, "48"}, {1234, 253, 1324, "45"},
      {1234, 253, 1243, "47"}, {1234, 253, 2143, "45"}, {1234, 253, 4321, "15"},
      {3142, 412, 1342, "46"}, {4123, 321, 1234, "36"}, {1234, 999, 4321, "0"},
  };
  std::vector<int> class_ids;
  for (const Case& c : cases) {
    const int id = add_class(type, "Class " + std::to_string(class_ids.size() + 1), c.official,
                             c.cuts);
    add_placing(id, ann, c.contestant);
    class_ids.push_back(id);
  }
  const auto rows = rows_of(fetch_indiv_scores(""), 8);
  ASSERT_EQ(rows.size(), std::size(cases));
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::vector<std::string> expected = {
        "Ann", std::to_string(ann), "Class " + std::to_string(i + 1),
        std::to_string(class_ids[i]), std::to_string(cases[i].contestant), cases[i].score, "",
        cases[i].score};
    EXPECT_EQ(rows[i], expected);
  }
}

TEST_F(ScoringPass, ListsByContestantNameThenClassWithTotals) {
  const int second = add_class(type, "Second", 1234, 253);
  const int first = add_class(type, "First", 1234, 253);
  const int unofficial = add_class(type, "Unofficial", std::nullopt, std::nullopt);
  add_placing(first, ben, 2134, 40);
  add_placing(second, ben, 0);
  add_placing(second, ann, 1234, 35);
  add_placing(unofficial, ann, 1234, 20);
  const std::string a = std::to_string(ann), b = std::to_string(ben);
  const std::string s = std::to_string(second), f = std::to_string(first),
                    u = std::to_string(unofficial);
  EXPECT_EQ(fetch_indiv_scores("ignored"),
            fields({"Ann", a, "Second", s, "1234", "50", "35", "85",        //
                    "Ann", a, "Unofficial", u, "1234", "", "20", "",        //
                    "Ben", b, "Second", s, "0", "0", "", "0",               //
                    "Ben", b, "First", f, "2134", "48", "40", "88"}));
}

TEST_F(ScoringPass, NothingToScoreLeavesEverythingAlone) {
  EXPECT_EQ(fetch_indiv_scores(""), "");
  EXPECT_EQ(scored_at(), "2020-01-01 00:00:00");
}

TEST_F(ScoringPass, APassWithNothingChangedWritesNothing) {
  const int cls = add_class(type, "Class", 1234, 253);
  add_placing(cls, ann, 2134);
  add_placing(add_class(type, "Unofficial", std::nullopt, std::nullopt), ann, 1234);
  run_scoring_pass();
  const std::string changes = query_text("SELECT total_changes();");
  const std::string at = scored_at();
  run_scoring_pass();
  fetch_indiv_scores("");
  EXPECT_EQ(query_text("SELECT total_changes();"), changes);
  EXPECT_EQ(scored_at(), at);
}

TEST_F(ScoringPass, RunsOnceForTwoFetchesWithoutChange) {
  const int cls = add_class(type, "Class", 1234, 253, kOld);
  const int placing = add_placing(cls, ann, 2134, std::nullopt, kOld);
  fetch_indiv_scores("");
  const std::string after_first = scored_at();
  EXPECT_GT(after_first, kOld);
  EXPECT_EQ(placing_score(placing), "48");

  stamp_score(placing, 7);
  const auto rows = rows_of(fetch_indiv_scores(""), 8);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][5], "7");  // not rescored: the pass did nothing
  EXPECT_EQ(scored_at(), after_first);
}

TEST_F(ScoringPass, ChangedCutsRescoreOnlyThatClass) {
  const int changed = add_class(type, "Changed", 1234, 253, kOld);
  const int kept = add_class(type, "Kept", 1234, 253, kOld);
  const int p1 = add_placing(changed, ann, 2134, std::nullopt, kOld);
  const int p2 = add_placing(changed, ben, 1243, std::nullopt, kOld);
  const int p3 = add_placing(kept, ann, 2134, std::nullopt, kOld);
  fetch_indiv_scores("");
  for (int id : {p1, p2, p3}) stamp_score(id, 7);

  update_class(changed, 1234, 912);  // as a class save: timestamp now
  fetch_indiv_scores("");
  EXPECT_EQ(placing_score(p1), "41");
  EXPECT_EQ(placing_score(p2), "48");
  EXPECT_EQ(placing_score(p3), "7");
}

TEST_F(ScoringPass, OfficialPlacingSetLaterScoresOlderPlacings) {
  const int cls = add_class(type, "Class", std::nullopt, std::nullopt, kOld);
  const int placing = add_placing(cls, ann, 2134, std::nullopt, kOld);
  fetch_indiv_scores("");
  EXPECT_EQ(placing_score(placing), "");
  update_class(cls, 1234, 253);
  fetch_indiv_scores("");
  EXPECT_EQ(placing_score(placing), "48");
}

// The clock may be set back or forward between two passes, or the file may
// come from a computer whose clock was wrong: a change is found by what
// changed, whatever its timestamp and whatever the last pass's time.
TEST_F(ScoringPass, ChangesAreScoredWhateverTheClockSaid) {
  struct Case {
    const char* last_pass;  // scored_at as a clock of that time left it
    const char* written;    // the change's timestamp
  };
  const Case cases[] = {
      {"2024-03-01 10:00:00", "2024-03-01 09:00:00"},  // clock set back an hour
      {"2024-03-02 10:00:00", "2024-03-01 10:00:00"},  // a day
      {"2025-03-01 10:00:00", "2024-03-01 10:00:00"},  // a file scored a year ahead
      {"2024-03-01 10:00:00", "2024-03-01 10:00:00"},  // the same second
      {"2024-03-01 10:00:00", "2030-01-01 00:00:00"},  // clock set forward
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    const std::string suffix = std::to_string(++n);
    const int cls = add_class(type, "Class " + suffix, 1234, 253, c.written);
    const int other = add_class(type, "Other " + suffix, 4123, 321, c.written);
    const int corrected = add_placing(cls, ann, 2134, std::nullopt, c.written);
    const int kept = add_placing(other, ann, 1234, std::nullopt, c.written);
    fetch_indiv_scores("");
    ASSERT_EQ(placing_score(corrected), "48");
    ASSERT_EQ(placing_score(kept), "36");
    exec_sql(std::string("UPDATE contest SET scored_at = '") + c.last_pass + "';");

    exec_sql("UPDATE placings SET placing = 4321, timestamp = '" + std::string(c.written) +
             "' WHERE id = " + std::to_string(corrected) + ";");
    const int added = add_placing(cls, ben, 1243, std::nullopt, c.written);
    update_class(other, 1234, 253, c.written);
    fetch_indiv_scores("");
    EXPECT_EQ(placing_score(corrected), "15");
    EXPECT_EQ(placing_score(added), "47");
    EXPECT_EQ(placing_score(kept), "50");
  }
}

// Which writes make a placing's stored score out of date, shown by a score
// stamped by hand surviving or not.
TEST_F(ScoringPass, WritesOfWhatAScoreDependsOnClearIt) {
  const int cls = add_class(type, "Class", 1234, 253);
  const int other = add_class(type, "Other", 1234, 253);
  const int cal = add_contestant(ann / 10 * 10, "Cal");
  struct Case {
    std::string write;  // {p} stands for the placing's id
    bool cleared;
  };
  const Case cases[] = {
      {"UPDATE placings SET placing = 1243 WHERE id = {p}", true},
      {"UPDATE placings SET placing = placing WHERE id = {p}", true},  // a resent card
      {"UPDATE placings SET reasons_score = 40 WHERE id = {p}", true},
      {"UPDATE placings SET reasons_score = NULL WHERE id = {p}", true},
      {"UPDATE placings SET class_id = " + std::to_string(other) + " WHERE id = {p}", true},
      {"UPDATE placings SET contestant_no = " + std::to_string(cal) + " WHERE id = {p}", true},
      {"UPDATE placings SET timestamp = '2001-01-01 00:00:00' WHERE id = {p}", false},
      {"UPDATE placings SET total_score = 3 WHERE id = {p}", false},
      {"UPDATE placings SET placing = 1243 WHERE id = {p} + 1", false},  // another placing
      {"UPDATE classes SET cuts = 912 WHERE id = " + std::to_string(cls), true},
      {"UPDATE classes SET placing = 4321 WHERE id = " + std::to_string(cls), true},
      {"UPDATE classes SET cuts = cuts, placing = placing WHERE id = " + std::to_string(cls), false},
      {"UPDATE classes SET name = 'Renamed' WHERE id = " + std::to_string(cls), false},
      {"UPDATE classes SET timestamp = '2001-01-01 00:00:00' WHERE id = " + std::to_string(cls), false},
      {"UPDATE classes SET cuts = 912 WHERE id = " + std::to_string(other), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.write);
    exec_sql("DELETE FROM placings;");
    exec_sql("UPDATE classes SET name = 'Class', placing = 1234, cuts = 253 WHERE id = " +
             std::to_string(cls) + ";");
    const int p = add_placing(cls, ann, 2134, 30);
    add_placing(cls, ben, 2134, 30);
    stamp_score(p, 7);
    std::string sql = c.write;
    const size_t at = sql.find("{p}");
    if (at != std::string::npos) sql.replace(at, 3, std::to_string(p));
    exec_sql(sql + ";");
    EXPECT_EQ(placing_score(p).empty(), c.cleared);
  }
}

TEST_F(ScoringPass, ClearedOfficialPlacingLeavesNoScore) {
  const int cls = add_class(type, "Class", 1234, 253);
  const int placing = add_placing(cls, ann, 2134, 30);
  fetch_indiv_scores("");
  ASSERT_EQ(placing_score(placing), "48");
  update_class(cls, std::nullopt, std::nullopt);
  const auto rows = rows_of(fetch_indiv_scores(""), 8);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][5], "");
  EXPECT_EQ(rows[0][7], "");
  update_class(cls, 1234, 253);
  EXPECT_EQ(rows_of(fetch_indiv_scores(""), 8).at(0)[7], "78");
}

TEST_F(ScoringPass, ReasonsEnteredLaterChangeTheTotal) {
  const int cls = add_class(type, "Class", 1234, 253);
  add_placing(cls, ann, 1324);
  auto rows = rows_of(fetch_indiv_scores(""), 8);
  EXPECT_EQ(rows.at(0)[6], "");
  EXPECT_EQ(rows.at(0)[7], "45");
  set_reasons(cls, ann, 38);
  rows = rows_of(fetch_indiv_scores(""), 8);
  EXPECT_EQ(rows.at(0)[6], "38");
  EXPECT_EQ(rows.at(0)[7], "83");
}

TEST_F(ScoringPass, DeletedPlacingIsNoLongerListed) {
  const int cls = add_class(type, "Class", 1234, 253);
  const int placing = add_placing(cls, ann, 1234);
  add_placing(cls, ben, 1234);
  fetch_indiv_scores("");
  exec_sql("DELETE FROM placings WHERE id = " + std::to_string(placing) + ";");
  const auto rows = rows_of(fetch_indiv_scores(""), 8);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "Ben");
}

// A file of the layout before versions, whose last pass ran under a clock
// far ahead and left a score that no longer matches its placing.
TEST(ScoringPassOlderFile, ScoresOfAnOlderFileAreAllRescoredOnItsFirstPass) {
  TempDir desktop;
  const std::string path = desktop.path() + "/old.db";
  {
    ContestDatabase old;
    ASSERT_TRUE(old.open(path));
    for (const char* script : layout_scripts(0)) ASSERT_TRUE(old.execute_script(script));
    ASSERT_TRUE(old.execute_script(
        "INSERT INTO contest (name, scored_at) VALUES ('Old', '2099-01-01 00:00:00');"
        "INSERT INTO divisions (name) VALUES ('Open');"
        "INSERT INTO teams (division_no, name, type) VALUES (1000, 'Reds', 'Indiv');"
        "INSERT INTO contestants (team_no, name) VALUES (1010, 'Ann');"
        "INSERT INTO class_types (name) VALUES ('Beef');"
        "INSERT INTO classes (type_id, name, placing, cuts, timestamp) VALUES "
        "(1, 'Steers', 1234, 253, '2019-05-01 10:00:00'), (1, 'Bulls', NULL, NULL, '2019');"
        "INSERT INTO placings (class_id, contestant_no, placing, placing_score, reasons_score, "
        "total_score, timestamp) VALUES (1, 1011, 4321, 48, 30, 78, '2019-05-01 10:00:00'), "
        "(2, 1011, 1234, 50, NULL, 50, '2019');"));
  }
  set_contest_platform({[&] { return desktop.path(); }, [&](const std::string&) { return path; }});
  ASSERT_EQ(open_contest(""), "Old");
  EXPECT_EQ(fetch_indiv_scores(""),
            fields({"Ann", "1011", "Steers", "1", "4321", "15", "30", "45",  //
                    "Ann", "1011", "Bulls", "2", "1234", "", "", ""}));
  close_database();
}

TEST(ScoringPassClosed, RaisesWithoutAnOpenContest) {
  EXPECT_THROW(run_scoring_pass(), DatabaseNotOpen);
  EXPECT_THROW(fetch_indiv_scores(""), DatabaseNotOpen);
}

}  // namespace
