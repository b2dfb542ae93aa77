#include "store/reasons_rooms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "commands/sentences.h"
#include "store/classes.h"
#include "store/contest.h"
#include "store/database.h"
#include "store/migrations.h"
#include "store/schema.h"
#include "store/sentences.h"
#include "tests/store_test_helpers.h"
#include "tests/test_support.h"

namespace {

TEST(ShuffleBySeed, AKnownSeedGivesAKnownOrder) {
  // Pinned: a change of generator or shuffle would deal printed sheets
  // differently from the stored seed that printed them.
  EXPECT_EQ(shuffle_by_seed({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 482913),
            (std::vector<int>{3, 8, 9, 7, 5, 4, 2, 6, 1, 10}));
  EXPECT_EQ(shuffle_by_seed({1011, 1012, 1013, 2011, 2012, 2013, 2021}, 4242),
            (std::vector<int>{2011, 1013, 2013, 1012, 2021, 2012, 1011}));
}

TEST(ShuffleBySeed, APermutationTheSameForTheSameSeed) {
  std::vector<int> numbers(40);
  std::iota(numbers.begin(), numbers.end(), 1011);
  const std::vector<int> once = shuffle_by_seed(numbers, 77);
  EXPECT_EQ(shuffle_by_seed(numbers, 77), once);
  EXPECT_NE(once, numbers);
  EXPECT_NE(shuffle_by_seed(numbers, 78), once);
  std::vector<int> sorted = once;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, numbers);
  EXPECT_EQ(shuffle_by_seed({}, 5), std::vector<int>{});
  EXPECT_EQ(shuffle_by_seed({1011}, 5), std::vector<int>{1011});
}

// Every order of four contestants comes up about equally often over many
// seeds: a biased shuffle (a swap with any position, a modulo bias) favours
// some orders by far more than this allows.
TEST(ShuffleBySeed, EveryOrderAboutEquallyOften) {
  std::map<std::vector<int>, int> seen;
  const int draws = 24000;
  for (int seed = 1; seed <= draws; ++seed) ++seen[shuffle_by_seed({1, 2, 3, 4}, seed)];
  ASSERT_EQ(seen.size(), 24u);
  for (const auto& [order, count] : seen) {
    EXPECT_GT(count, 850) << order[0] << order[1] << order[2] << order[3];
    EXPECT_LT(count, 1150) << order[0] << order[1] << order[2] << order[3];
  }
}

TEST(DealRooms, DealtInTurnSoRoomsDifferByOneAtMost) {
  const struct {
    std::vector<int> shuffled;
    int rooms;
    std::vector<std::vector<int>> places;  // contestant, room, order
  } cases[] = {
      {{7, 3, 5, 1, 4, 6, 2},
       3,
       {{7, 1, 1}, {3, 2, 1}, {5, 3, 1}, {1, 1, 2}, {4, 2, 2}, {6, 3, 2}, {2, 1, 3}}},
      {{2, 1, 3}, 1, {{2, 1, 1}, {1, 1, 2}, {3, 1, 3}}},
      // More rooms than contestants: the last rooms stay empty.
      {{4, 9}, 9, {{4, 1, 1}, {9, 2, 1}}},
      {{}, 4, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::vector<int>> places;
    for (const RoomPlace& p : deal_rooms(c.shuffled, c.rooms))
      places.push_back({p.contestant, p.room, p.order});
    EXPECT_EQ(places, c.places) << c.rooms << " rooms";
  }
}

// Junior: Ann 1011, Bo 1012, Cy 1013 (team Red); Senior: Di 2011, Ed 2012,
// Flo 2013 (Blue) and Gus 2021 (Gold). Class 1 Heifers, placed by Ann
// (reasons 40), Bo, Di and Gus; class 2 Gilts, placed by Cy.
class ReasonsRooms : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* sql : {
             "INSERT INTO divisions (name) VALUES ('Junior'), ('Senior');",
             "INSERT INTO teams (division_no, name, type) VALUES (1000, 'Red', 'Indiv'), "
             "(2000, 'Blue', 'Indiv'), (2000, 'Gold', 'Indiv');",
             "INSERT INTO contestants (team_no, name) VALUES (1010, 'Ann'), (1010, 'Bo'), "
             "(1010, 'Cy'), (2010, 'Di'), (2010, 'Ed'), (2010, 'Flo'), (2020, 'Gus');",
             "INSERT INTO class_types (name) VALUES ('Beef');",
             "INSERT INTO classes (type_id, name, placing, cuts, timestamp) VALUES "
             "(1, 'Heifers', 1234, 253, '2024-01-01 00:00:00'), (1, 'Gilts', NULL, NULL, "
             "'2024-01-01 00:00:00');",
             "INSERT INTO placings (class_id, contestant_no, placing, reasons_score, timestamp) "
             "VALUES "
             "(1, 1011, 1234, 40, '2024-01-01 00:00:00'), (1, 1012, 2134, NULL, '2024-01-01 "
             "00:00:00'), "
             "(1, 2011, 4321, NULL, '2024-01-01 00:00:00'), (1, 2021, 1234, NULL, '2024-01-01 "
             "00:00:00'), "
             "(2, 1013, 1234, NULL, '2024-01-01 00:00:00');",
         })
      exec_sql(sql);
  }
  static std::string draw(int class_id) {
    return query_text("SELECT rooms || '/' || seed FROM reasons_rooms WHERE class_id = " +
                      std::to_string(class_id) + ";");
  }
  OpenContest contest;
};

TEST_F(ReasonsRooms, SheetsOfAStoredSeedByRoomAndOrderWithWhatIsStored) {
  EXPECT_EQ(fetch_reasons_sheets("1"), "") << "no draw yet";
  exec_sql("INSERT INTO reasons_rooms (class_id, rooms, seed) VALUES (1, 3, 4242);");
  // Seed 4242 shuffles 1011..2021 to 2011 1013 2013 1012 2021 2012 1011,
  // dealt in turn into three rooms.
  const std::string sheets = fields({
      "4242", "3",   "1",    "1", "2011", "Di", "4321", "",  "4242", "3",   "1",    "2",
      "1012", "Bo",  "2134", "",  "4242", "3",  "1",    "3", "1011", "Ann", "1234", "40",
      "4242", "3",   "2",    "1", "1013", "Cy", "",     "",  "4242", "3",   "2",    "2",
      "2021", "Gus", "1234", "",  "4242", "3",  "3",    "1", "2013", "Flo", "",     "",
      "4242", "3",   "3",    "2", "2012", "Ed", "",     "",
  });
  EXPECT_EQ(fetch_reasons_sheets("1"), sheets);
  EXPECT_EQ(fetch_reasons_sheets("1"), sheets) << "printed again, the same";
  // Another class deals by its own draw, and sees its own placings.
  exec_sql("INSERT INTO reasons_rooms (class_id, rooms, seed) VALUES (2, 1, 4242);");
  const std::vector<std::string> gilts = split_listing(fetch_reasons_sheets("2"));
  ASSERT_EQ(gilts.size(), 7u * 8u);
  EXPECT_EQ(std::vector<std::string>(gilts.begin() + 8, gilts.begin() + 16),
            (std::vector<std::string>{"4242", "1", "1", "2", "1013", "Cy", "1234", ""}));
  // A name an older file stored with a control character lists with a space.
  exec_sql("UPDATE contestants SET name = 'Gu' || char(31) || 's' WHERE number = 2021;");
  EXPECT_NE(fetch_reasons_sheets("1").find("Gu s"), std::string::npos);
}

TEST_F(ReasonsRooms, ASavedDrawKeepsItsSeedAndShuffleAgainDrawsAnother) {
  ASSERT_EQ(save_reasons_rooms(fields({"1", "3"})), "");
  const std::string first = draw(1);
  const std::string seed = first.substr(2);
  EXPECT_EQ(first.substr(0, 2), "3/");
  EXPECT_GE(std::stoi(seed), 1);
  EXPECT_LE(std::stoi(seed), kMaxReasonsSeed);
  const std::string sheets = fetch_reasons_sheets("1");
  // Another number of rooms keeps the seed: the order is the same, dealt anew.
  ASSERT_EQ(save_reasons_rooms(fields({"1", "2"})), "");
  EXPECT_EQ(draw(1), "2/" + seed);
  ASSERT_EQ(save_reasons_rooms(fields({"1", "3"})), "");
  EXPECT_EQ(fetch_reasons_sheets("1"), sheets);
  for (int i = 0; i < 5; ++i) {
    const std::string before = draw(1);
    ASSERT_EQ(shuffle_reasons_rooms(fields({"1", "4"})), "");
    EXPECT_EQ(draw(1).substr(0, 2), "4/");
    EXPECT_NE(draw(1), "4/" + before.substr(2)) << "a new seed";
  }
  // A class's draw goes with the class.
  exec_sql("DELETE FROM placings WHERE class_id = 1;");
  EXPECT_EQ(delete_class("1"), "");
  EXPECT_EQ(query_text("SELECT COUNT(*) FROM reasons_rooms;"), "0");
}

TEST_F(ReasonsRooms, RefusedDrawsChangeNothing) {
  ASSERT_EQ(save_reasons_rooms(fields({"1", "2"})), "");
  const std::string stored = draw(1);
  const struct {
    std::string argument;
    std::string answer;  // "" for an argument the reader refuses
  } cases[] = {
      {fields({"1", "10"}), kRoomsNotOneToNine},
      {fields({"1", "0"}), ""},
      {fields({"1", "-1"}), ""},
      {fields({"1", ""}), ""},
      {fields({"x", "2"}), ""},
      {"1", ""},
      {fields({"9", "2"}), consistency_error(refusal::kNoSuchClass)},
  };
  for (const auto& c : cases) {
    for (auto command : {save_reasons_rooms, shuffle_reasons_rooms}) {
      if (c.answer.empty())
        EXPECT_TRUE(rejects_argument(command, c.argument)) << c.argument;
      else
        EXPECT_EQ(command(c.argument), c.answer) << c.argument;
      EXPECT_EQ(draw(1), stored);
      EXPECT_EQ(query_text("SELECT COUNT(*) FROM reasons_rooms;"), "1");
    }
  }
  EXPECT_TRUE(rejects_argument(fetch_reasons_sheets, "x"));
  EXPECT_TRUE(rejects_argument(fetch_reasons_sheets, "0"));
}

// The reasons and timestamp of every placing of class 1, by contestant.
std::string class_one_reasons() {
  return query_text(
      "SELECT group_concat(contestant_no || ':' || IFNULL(reasons_score, '-'), ' ') FROM "
      "(SELECT contestant_no, reasons_score FROM placings WHERE class_id = 1 ORDER BY "
      "contestant_no);");
}

TEST_F(ReasonsRooms, ASheetIsStoredWholeInOneGo) {
  EXPECT_EQ(save_reasons_sheet(fields({"1", "2011=45,1012=0,1011=50"})), "");
  EXPECT_EQ(class_one_reasons(), "1011:50 1012:0 2011:45 2021:-");
  // What a sheet sets is rescored: its stored scores are cleared.
  EXPECT_EQ(
      query_text(
          "SELECT COUNT(*) FROM placings WHERE class_id = 1 AND contestant_no IN "
          "(1011, 1012, 2011) AND placing_score IS NULL AND timestamp > '2024-01-01 00:00:00';"),
      "3");
  EXPECT_EQ(save_reasons_sheet(fields({"1", "2021=9"})), "");
  EXPECT_EQ(class_one_reasons(), "1011:50 1012:0 2011:45 2021:9");
}

TEST_F(ReasonsRooms, ASheetWithAnyoneItCannotTakeStoresNothingAndNamesThem) {
  const std::string before = contest_snapshot();
  const struct {
    const char* why;
    std::string scores;
    std::string answer;
  } cases[] = {
      {"one without a placing in the class", "1011=45,1013=30",
       "ERROR:No reasons score was saved. Contestant 1013 has no placing in class 1, and a reasons "
       "score needs one."},
      {"three without", "2012=1,1013=2,2013=3,1011=4",
       "ERROR:No reasons score was saved. Contestants 2012, 1013 and 2013 have no placing in class "
       "1, "
       "and a reasons score needs one."},
      {"no such contestant", "1011=45,1019=30,3011=1",
       "ERROR:No reasons score was saved. There are no contestants 1019 and 3011."},
      {"both", "1013=5,1019=6",
       "ERROR:No reasons score was saved. Contestant 1013 has no placing in class 1, and a reasons "
       "score needs one. There is no contestant 1019."},
      {"a contestant twice", "1011=45,1012=30,1011=44", kSheetNamesContestantTwice},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(save_reasons_sheet(fields({"1", c.scores})), c.answer) << c.why;
    EXPECT_EQ(contest_snapshot(), before) << c.why;
  }
  EXPECT_EQ(save_reasons_sheet(fields({"7", "1011=45"})), consistency_error(refusal::kNoSuchClass));
  EXPECT_EQ(contest_snapshot(), before);
}

TEST_F(ReasonsRooms, ScoresThatAreNotAScoreSheetAreRefusedByTheirKind) {
  const std::string before = contest_snapshot();
  const struct {
    std::string scores;
    std::string sentence;
  } cases[] = {
      {"", kSheetWithoutScores},      {"1011=51", kNotAReasonsScore},
      {"1011=05", kNotAReasonsScore}, {"1011=", kNotAReasonsScore},
      {"1011", kNotANumber},          {"x=4", kNotANumber},
      {"0=4", kNotANumber},           {"1011=4,", kNotANumber},
      {",1011=4", kNotANumber},       {"1011=4;1012=5", kNotANumber},
      {"1011=4=5", kNotANumber},      {"1011 = 4", kNotANumber},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(answer_of(save_reasons_sheet, fields({"1", c.scores})),
              c.sentence.rfind("ERROR:", 0) == 0 ? c.sentence : "ERROR:" + c.sentence)
        << c.scores;
    EXPECT_EQ(contest_snapshot(), before) << c.scores;
  }
  EXPECT_TRUE(rejects_argument(save_reasons_sheet, "1011=4"));
  EXPECT_TRUE(rejects_argument(save_reasons_sheet, fields({"x", "1011=4"})));
}

TEST(ReasonsRoomsFile, AnOlderFileGetsTheTableWhenOpenedAndDealsAfter) {
  // The newest layout before the rooms had their table.
  int before = 0;
  const auto has_rooms = [](int version) {
    for (const char* script : layout_scripts(version))
      if (std::string(script).find("CREATE TABLE reasons_rooms") != std::string::npos) return true;
    return false;
  };
  while (!has_rooms(before + 1)) ++before;
  ASSERT_LT(before, kSchemaVersion);
  TempDir desktop;
  std::string folder = desktop.path();
  std::string file = folder + "/Old Show/contest.db";
  set_contest_platform({[folder] { return folder; }, [file](const std::string&) { return file; }});
  write_contest_file_of_version(file, "Old Show", before);

  ASSERT_EQ(open_contest(""), "Old Show");
  EXPECT_EQ(query_text("SELECT strict FROM pragma_table_list WHERE name = 'reasons_rooms';"), "1");
  exec_sql("INSERT INTO class_types (name) VALUES ('Beef');");
  exec_sql(
      "INSERT INTO classes (type_id, name, timestamp) VALUES (1, 'Steers', '2024-01-01 "
      "00:00:00');");
  ASSERT_EQ(save_reasons_rooms(fields({"1", "2"})), "");
  close_database();
  ASSERT_EQ(open_contest(""), "Old Show");
  EXPECT_EQ(query_text("SELECT rooms FROM reasons_rooms WHERE class_id = 1;"), "2");
  close_database();
}

TEST(ReasonsRoomsFile, NeedAnOpenContest) {
  EXPECT_THROW(save_reasons_rooms(fields({"1", "2"})), DatabaseNotOpen);
  EXPECT_THROW(fetch_reasons_sheets("1"), DatabaseNotOpen);
  EXPECT_THROW(save_reasons_sheet(fields({"1", "1011=4"})), DatabaseNotOpen);
}

}  // namespace
