#include "scoring/awards.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/rows.h"
#include "scoring/sentences.h"
#include "scoring/test_contest.h"
#include "store/database.h"
#include "tests/store_test_helpers.h"
#include "tests/test_support.h"

namespace {

using namespace test_contest;
// award, place, name, team, coach, score, tie-break
using Line = std::vector<std::string>;

std::vector<Line> lines_of(const std::vector<AwardRow>& rows, const std::string& division) {
  std::vector<Line> lines;
  for (const AwardRow& r : rows)
    if (r.division == division)
      lines.push_back({r.award, r.place, r.name, r.team, r.coach, r.score, r.tie_break});
  return lines;
}

RankedEntry indiv(int division, const char* category, int order, int rank, const char* score,
                  const char* name) {
  return {division, "D" + std::to_string(division), order, category, rank, score, name, "T"};
}

const char kReasons[] = "tie broken on reasons";
const char kPlacingTotal[] = "tie broken on the lower placing total of the reasons classes";

TEST(AwardsOf, ReadFromTheLowestPlaceUpWithTiesAndTheKeyThatDecided) {
  const std::vector<RankedEntry> ranked = {
      indiv(1000, "Overall", kOverallOrder, 1, "90", "Zed"),
      indiv(1000, "Overall", kOverallOrder, 2, "90", "Amy"),  // second key decided
      indiv(1000, "Overall", kOverallOrder, 3, "80", "Cat"),
      indiv(1000, "Overall", kOverallOrder, 3, "80", "Bea"),  // a tie that stands
      indiv(1000, "Overall", kOverallOrder, 5, "70", "Dot"),
      indiv(1000, "Overall", kOverallOrder, 6, "60", "Eli"),
  };
  EXPECT_EQ(lines_of(awards_of(ranked, {}, 5), "D1000"),
            (std::vector<Line>{
                {"Individual Overall", "5", "Dot", "T", "", "70", ""},
                {"Individual Overall", "T-3", "Bea", "T", "", "80", ""},
                {"Individual Overall", "T-3", "Cat", "T", "", "80", ""},
                {"Individual Overall", "2", "Amy", "T", "", "90", kReasons},
                {"Individual Overall", "1", "Zed", "T", "", "90", kReasons},
            }));
  // Every row of a tie on the last place is called; the next place is not.
  EXPECT_EQ(lines_of(awards_of(ranked, {}, 4), "D1000").size(), 4u);
  EXPECT_EQ(lines_of(awards_of(ranked, {}, 3), "D1000").size(), 4u);
  EXPECT_EQ(lines_of(awards_of(ranked, {}, 1), "D1000"),
            (std::vector<Line>{{"Individual Overall", "1", "Zed", "T", "", "90", kReasons}}));
}

TEST(AwardsOf, EachDivisionItsAwardsInReadingOrder) {
  const std::vector<RankedEntry> ranked = {
      indiv(1000, "Sheep", 1, 1, "50", "Ann"),
      indiv(1000, "Beef", 2, 1, "45", "Ann"),
      indiv(1000, "Reasons", kReasonsOrder, 1, "30", "Ann"),
      indiv(1000, "Reasons", kReasonsOrder, 2, "30", "Bo"),
      indiv(1000, "Reasons", kReasonsOrder, 3, "", "Cy"),  // no reasons: no award
      indiv(1000, "Overall", kOverallOrder, 1, "95", "Ann"),
      indiv(2000, "Overall", kOverallOrder, 1, "40", "Di"),
  };
  const std::vector<RankedEntry> teams = {
      {1000, "D1000", 1, "Sheep", 1, "150", "Reds", "Kim"},  // teams are called overall only
      {1000, "D1000", kOverallOrder, "Overall", 1, "300", "Reds", "Kim"},
      {1000, "D1000", kOverallOrder, "Overall", 1, "300", "Blues", ""},
  };
  const std::vector<AwardRow> awards = awards_of(ranked, teams, 10);
  EXPECT_EQ(lines_of(awards, "D1000"),
            (std::vector<Line>{
                {"Individual Sheep", "1", "Ann", "T", "", "50", ""},
                {"Individual Beef", "1", "Ann", "T", "", "45", ""},
                {"Individual Reasons", "2", "Bo", "T", "", "30", kPlacingTotal},
                {"Individual Reasons", "1", "Ann", "T", "", "30", kPlacingTotal},
                {"Team Overall", "T-1", "Blues", "", "", "300", ""},
                {"Team Overall", "T-1", "Reds", "", "Kim", "300", ""},
                {"Individual Overall", "1", "Ann", "T", "", "95", ""},
            }));
  ASSERT_EQ(awards.size(), 8u);
  EXPECT_EQ(awards.back().division, "D2000");
  EXPECT_EQ(awards.back().rank, 1);
  EXPECT_TRUE(awards_of({}, {}, 10).empty());
}

// The rankings' own contest (scoring/rankings_test.cpp), with a division of
// its own for Gus: the awards call what the rankings rank.
class Awards : public ::testing::Test {
 protected:
  void SetUp() override {
    const int senior = add_division("Senior", 2);
    const int junior = add_division("Junior", 2);
    const int alpha = add_team(senior, "Alpha", "Team", "Coach A");
    const int beta = add_team(senior, "Beta", "Team", "Coach B");
    const int solo = add_team(senior, "Solo", "Indiv");
    const int kids = add_team(junior, "Kids", "Indiv");
    const int ann = add_contestant(alpha, "Ann"), ben = add_contestant(alpha, "Ben");
    const int cal = add_contestant(beta, "Cal"), dan = add_contestant(beta, "Dan");
    const int fay = add_contestant(beta, "Fay"), eve = add_contestant(solo, "Eve");
    const int gus = add_contestant(kids, "Gus");
    const int sheep = add_class(add_class_type("Sheep"), "S1", 1234, 253);
    const int beef = add_class(add_class_type("Beef"), "B1", 1234, 253);
    add_placing(sheep, ann, 2134, 30);
    add_placing(sheep, ben, 1234, 28);
    add_placing(sheep, cal, 1243, 25);
    add_placing(sheep, fay, 1234);
    add_placing(beef, ann, 1234, 40);
    add_placing(beef, ben, 2134, 42);
    add_placing(beef, cal, 1324, 45);
    add_placing(beef, dan, 4321, 48);
    add_placing(beef, fay, 1234);
    add_placing(beef, eve, 1234, 50);
    add_placing(beef, gus, 1234, 10);
  }

  // The command's rows of `division`, as lines.
  std::vector<Line> listed(const std::string& places, const std::string& division) {
    std::vector<Line> lines;
    for (const Row& r : read_rows(Command::fetch_awards, fetch_awards(places)))
      if (r["division"] == division)
        lines.push_back(
            {r["award"], r["place"], r["name"], r["team"], r["coach"], r["score"], r["tie_break"]});
    return lines;
  }

  OpenContest contest;
};

TEST_F(Awards, TheRankingsCalledFromTheLowestPlaceUp) {
  EXPECT_EQ(listed("10", "Senior"),
            (std::vector<Line>{
                {"Individual Sheep", "4", "Fay", "Beta", "", "50", ""},
                {"Individual Sheep", "3", "Cal", "Beta", "", "72", ""},
                {"Individual Sheep", "2", "Ben", "Alpha", "", "78", kReasons},
                {"Individual Sheep", "1", "Ann", "Alpha", "", "78", kReasons},
                {"Individual Beef", "6", "Fay", "Beta", "", "50", ""},
                {"Individual Beef", "5", "Dan", "Beta", "", "63", ""},
                {"Individual Beef", "4", "Ann", "Alpha", "", "90", kReasons},
                {"Individual Beef", "3", "Ben", "Alpha", "", "90", kReasons},
                {"Individual Beef", "2", "Cal", "Beta", "", "90", kReasons},
                {"Individual Beef", "1", "Eve", "Solo", "", "100", ""},
                // Fay has no reasons score, so no reasons award.
                {"Individual Reasons", "5", "Dan", "Beta", "", "48", ""},
                {"Individual Reasons", "4", "Eve", "Solo", "", "50", ""},
                {"Individual Reasons", "T-2", "Ann", "Alpha", "", "70", kPlacingTotal},
                {"Individual Reasons", "T-2", "Ben", "Alpha", "", "70", kPlacingTotal},
                {"Individual Reasons", "1", "Cal", "Beta", "", "70", kPlacingTotal},
                {"Team Overall", "2", "Beta", "", "Coach B", "262", ""},
                {"Team Overall", "1", "Alpha", "", "Coach A", "336", ""},
                {"Individual Overall", "6", "Dan", "Beta", "", "63", ""},
                {"Individual Overall", "5", "Fay", "Beta", "", "100", kReasons},
                {"Individual Overall", "4", "Eve", "Solo", "", "100", kReasons},
                {"Individual Overall", "3", "Cal", "Beta", "", "162", ""},
                {"Individual Overall", "T-1", "Ann", "Alpha", "", "168", ""},
                {"Individual Overall", "T-1", "Ben", "Alpha", "", "168", ""},
            }));
  // Junior comes after Senior, its number being higher; a lone contestant
  // wins each of its awards.
  const std::vector<Row> rows = read_rows(Command::fetch_awards, fetch_awards("10"));
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back()["division"], "Junior");
  EXPECT_EQ(listed("10", "Junior"), (std::vector<Line>{
                                        {"Individual Beef", "1", "Gus", "Kids", "", "60", ""},
                                        {"Individual Reasons", "1", "Gus", "Kids", "", "10", ""},
                                        {"Individual Overall", "1", "Gus", "Kids", "", "60", ""},
                                    }));
}

TEST_F(Awards, ThePlacesCalledTieIncluded) {
  EXPECT_EQ(listed("2", "Senior"),
            (std::vector<Line>{
                {"Individual Sheep", "2", "Ben", "Alpha", "", "78", kReasons},
                {"Individual Sheep", "1", "Ann", "Alpha", "", "78", kReasons},
                {"Individual Beef", "2", "Cal", "Beta", "", "90", kReasons},
                {"Individual Beef", "1", "Eve", "Solo", "", "100", ""},
                {"Individual Reasons", "T-2", "Ann", "Alpha", "", "70", kPlacingTotal},
                {"Individual Reasons", "T-2", "Ben", "Alpha", "", "70", kPlacingTotal},
                {"Individual Reasons", "1", "Cal", "Beta", "", "70", kPlacingTotal},
                {"Team Overall", "2", "Beta", "", "Coach B", "262", ""},
                {"Team Overall", "1", "Alpha", "", "Coach A", "336", ""},
                {"Individual Overall", "T-1", "Ann", "Alpha", "", "168", ""},
                {"Individual Overall", "T-1", "Ben", "Alpha", "", "168", ""},
            }));
}

TEST_F(Awards, ANewScoreIsCalledAtOnce) {
  listed("10", "Senior");
  // Fay's reasons now put her ahead of Eve overall, without a tie.
  set_reasons(2, number_of("contestants", 5), 20);
  const std::vector<Line> senior = listed("10", "Senior");
  EXPECT_EQ(senior[senior.size() - 3],
            (Line{"Individual Overall", "3", "Cal", "Beta", "", "162", ""}));
  EXPECT_EQ(senior[senior.size() - 4],
            (Line{"Individual Overall", "4", "Fay", "Beta", "", "120", ""}));
}

TEST(AwardsCommand, RefusesAnyOtherNumberOfPlaces) {
  OpenContest contest;
  EXPECT_EQ(fetch_awards("1"), "");
  EXPECT_EQ(fetch_awards("99"), "");
  EXPECT_EQ(fetch_awards("100"), kPlacesNotOneToNinetyNine);
  for (const char* places : {"0", "-1", "", "x", "10 "})
    EXPECT_TRUE(rejects_argument(fetch_awards, places)) << places;
}

TEST(AwardsCommand, NeedsAnOpenContest) {
  EXPECT_THROW(fetch_awards("10"), DatabaseNotOpen);
}

}  // namespace
