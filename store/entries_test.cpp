#include "store/entries.h"

#include <gtest/gtest.h>

#include "store/classes.h"
#include "store/contestants.h"
#include "store/divisions.h"
#include "store/sentences.h"
#include "tests/store_test_helpers.h"
#include "tests/test_support.h"

namespace {

TEST(EntriesTest, OptionalValuesBindAsNullWhenAbsent) {
  OpenContest contest;
  Statement select("SELECT quote(?), quote(?), quote(?), quote(?);");
  bind_optional_int(select, 1, 7);
  bind_optional_int(select, 2, std::nullopt);
  bind_optional_text(select, 3, std::string("Kim"));
  bind_optional_text(select, 4, std::nullopt);
  ASSERT_TRUE(select.step());
  EXPECT_EQ(select.column_text(0), "7");
  EXPECT_EQ(select.column_text(1), "NULL");
  EXPECT_EQ(select.column_text(2), "'Kim'");
  EXPECT_EQ(select.column_text(3), "NULL");
}

TEST(EntriesTest, DeleteEntryOfNoneTouchesNothingElseReadsTheNumber) {
  const char kDelete[] = "DELETE FROM divisions WHERE number = ?;";
  const auto number = arg::delete_division::number;
  EXPECT_EQ(delete_entry(number, kDelete, "none", refusal::kDivisionHasTeams), "");
  EXPECT_THROW(delete_entry(number, kDelete, "1000", refusal::kDivisionHasTeams), DatabaseNotOpen);
  OpenContest contest;
  exec_sql("INSERT INTO divisions (name) VALUES ('Junior');");
  exec_sql("INSERT INTO teams (division_no, name, type) VALUES (1000, 'Red', 'Indiv');");
  // Only the exact marker counts as "none".
  for (const char* bad : {"None", "", "1000 ", "01000", "-1000", "1000"})
    EXPECT_TRUE(rejects_argument(
        [&](const std::string& a) { return delete_entry(number, kDelete, a, nullptr); }, bad))
        << bad;
  EXPECT_EQ(delete_entry(number, kDelete, "2000", refusal::kDivisionHasTeams), "");
  EXPECT_EQ(delete_entry(number, kDelete, "1000", refusal::kDivisionHasTeams),
            consistency_error(refusal::kDivisionHasTeams));
  EXPECT_EQ(query_text("SELECT COUNT(*) FROM divisions;"), "1");
  exec_sql("DELETE FROM teams;");
  EXPECT_EQ(delete_entry(number, kDelete, "1000", refusal::kDivisionHasTeams), "");
  EXPECT_EQ(query_text("SELECT COUNT(*) FROM divisions;"), "0");
}

// Every name saved, new or changed, is refused with a sentence when it holds
// a control character, and nothing is stored.
TEST(EntriesTest, NamesWithControlCharactersAreRefused) {
  OpenContest contest;
  ASSERT_EQ(save_division(fields({"none", "Senior", "3"})), "");
  ASSERT_EQ(save_team(fields({"none", "1000", "Reds", "Team", "Coach"})), "");
  ASSERT_EQ(call_save_contestant(fields({"none", "1010", "Ann"})), "");
  ASSERT_EQ(save_class_type(fields({"none", "Beef"})), "");
  ASSERT_EQ(save_class(fields({"none", "1", "Steers", "1234", "253"})), "");
  const std::string before = contest_snapshot();
  using Save = std::string (*)(const std::string&);
  const struct {
    Save save;
    std::vector<std::string> head;  // the fields before the name
    std::vector<std::string> tail;  // and after it
  } saves[] = {
      {save_division, {"none"}, {"2"}},
      {save_division, {"1000"}, {"2"}},
      {save_team, {"none", "1000"}, {"Team", "Coach"}},
      {save_team, {"1010", "1000"}, {"Team", "Coach"}},
      {call_save_contestant, {"none", "1010"}, {}},
      {call_save_contestant, {"1011", "1010"}, {}},
      {save_class_type, {"none"}, {}},
      {save_class_type, {"1"}, {}},
      {save_class, {"none", "1"}, {"1234", "253"}},
      {save_class, {"1", "1"}, {}},
  };
  for (const char* bad : {"Tab\there", "Line\nbreak", "Return\r", "Bell\x01", "Escape\x1b[2J",
                          "Delete\x7f"}) {
    for (const auto& s : saves) {
      std::vector<std::string> parts = s.head;
      parts.push_back(bad);
      parts.insert(parts.end(), s.tail.begin(), s.tail.end());
      SCOPED_TRACE(fields(parts));
      EXPECT_EQ(answer_of(s.save, fields(parts)), std::string("ERROR:") + kNotAName);
    }
    // The coach is a name too.
    EXPECT_EQ(answer_of(save_team, fields({"1010", "1000", "Reds", "Team", bad})),
              std::string("ERROR:") + kNotAName);
  }
  EXPECT_EQ(contest_snapshot(), before);
  // Text beyond ASCII is a name like any other.
  EXPECT_EQ(save_division(fields({"1000", "Séniors ✓", "3"})), "");
}

}  // namespace
