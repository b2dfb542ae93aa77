#include "store/entries.h"

#include <gtest/gtest.h>

#include "store/classes.h"
#include "store/contestants.h"
#include "store/divisions.h"
#include "tests/store_test_helpers.h"
#include "tests/test_support.h"

namespace {

TEST(EntriesTest, OptionalTrailingFieldCountsOnlyAtTheExactCount) {
  const struct {
    std::vector<std::string> fields;
    std::optional<int> number;
  } cases[] = {
      {{"none", "Junior", "3"}, 3},
      {{"none", "Junior"}, std::nullopt},                  // blank size, dropped on arrival
      {{"none", "Junior", "3", "extra"}, std::nullopt},    // too many: not the size either
      {{"none", "Junior", " 4x"}, 4},                      // read_int's leniency
  };
  for (const auto& c : cases) {
    EXPECT_EQ(optional_int_field(c.fields, 3), c.number);
    EXPECT_EQ(optional_text_field(c.fields, 3).has_value(), c.number.has_value());
  }
  EXPECT_EQ(optional_text_field({"none", "1000", "Red", "Team", ""}, 5), std::string());
  EXPECT_THROW(optional_int_field({"none", "Junior", "three"}, 3), std::invalid_argument);
  EXPECT_THROW(optional_int_field({"none", "Junior", "99999999999"}, 3), std::out_of_range);
}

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
  EXPECT_EQ(delete_entry("DELETE FROM divisions WHERE number = ?;", "none"), "");
  EXPECT_THROW(delete_entry("DELETE FROM divisions WHERE number = ?;", "1000"), DatabaseNotOpen);
  OpenContest contest;
  exec_sql("INSERT INTO divisions (name) VALUES ('Junior');");
  // Only the exact marker counts as "none".
  EXPECT_THROW(delete_entry("DELETE FROM divisions WHERE number = ?;", "None"),
               std::invalid_argument);
  EXPECT_EQ(delete_entry("DELETE FROM divisions WHERE number = ?;", "2000"), "");
  EXPECT_EQ(query_text("SELECT COUNT(*) FROM divisions;"), "1");
  EXPECT_EQ(delete_entry("DELETE FROM divisions WHERE number = ?;", "1000"), "");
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
      EXPECT_EQ(s.save(fields(parts)), kControlCharacterInName);
    }
    // The coach is a name too.
    EXPECT_EQ(save_team(fields({"1010", "1000", "Reds", "Team", bad})), kControlCharacterInName);
  }
  EXPECT_EQ(contest_snapshot(), before);
  // Text beyond ASCII is a name like any other.
  EXPECT_EQ(save_division(fields({"1000", "Séniors ✓", "3"})), "");
}

}  // namespace
