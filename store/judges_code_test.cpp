#include "store/judges_code.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <regex>
#include <set>

#include "store/contest.h"
#include "store/database.h"
#include "store/migrations.h"
#include "tests/store_test_helpers.h"
#include "tests/test_support.h"

namespace {

const std::regex kSixDigits("[0-9]{6}");

TEST(JudgesCode, IsSixDigitsAndDrawnAfresh) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    std::string code = make_judges_code();
    EXPECT_TRUE(std::regex_match(code, kSixDigits)) << code;
    seen.insert(code);
  }
  // Fifty draws of a million codes all but never repeat.
  EXPECT_GE(seen.size(), 48u);
}

TEST(JudgesCode, ANewContestHasOneThatStaysAndARenewalReplacesIt) {
  OpenContest contest;
  std::string code = fetch_judges_code("");
  EXPECT_TRUE(std::regex_match(code, kSixDigits)) << code;
  EXPECT_TRUE(is_judges_code(code));
  for (const std::string& wrong : {std::string(), code + "1", code.substr(0, 5), " " + code})
    EXPECT_FALSE(is_judges_code(wrong)) << wrong;
  ensure_judges_code();
  EXPECT_EQ(fetch_judges_code(""), code);
  EXPECT_EQ(query_text("SELECT COUNT(*) FROM judges_code"), "1");

  std::string renewed;
  for (int i = 0; i < 5 && (renewed.empty() || renewed == code); ++i) renewed = renew_judges_code("");
  EXPECT_NE(renewed, code);
  EXPECT_EQ(fetch_judges_code(""), renewed);
  EXPECT_FALSE(is_judges_code(code));
  EXPECT_TRUE(is_judges_code(renewed));
  EXPECT_EQ(query_text("SELECT COUNT(*) FROM judges_code"), "1");
  // The one row is all the table takes.
  EXPECT_THROW(
      {
        Statement second("INSERT INTO judges_code (id, code) VALUES (2, '123456');");
        second.step();
      },
      DatabaseFailure);
}

TEST(JudgesCode, AnOlderFileGetsOneWhenOpenedAndKeepsItAfter) {
  TempDir desktop;
  std::string folder = desktop.path();
  std::string file = folder + "/Old Show/contest.db";
  set_contest_platform({[folder] { return folder; }, [file](const std::string&) { return file; }});
  write_contest_file_of_version(file, "Old Show", 2);

  ASSERT_EQ(open_contest(""), "Old Show");
  std::string code = fetch_judges_code("");
  EXPECT_TRUE(std::regex_match(code, kSixDigits)) << code;
  EXPECT_EQ(query_text("SELECT strict FROM pragma_table_list WHERE name = 'judges_code';"), "1");
  close_database();
  ASSERT_EQ(open_contest(""), "Old Show");
  EXPECT_EQ(fetch_judges_code(""), code);
  close_database();
}

TEST(JudgesCode, NeedsAnOpenContest) {
  EXPECT_THROW(fetch_judges_code(""), DatabaseNotOpen);
  EXPECT_THROW(renew_judges_code(""), DatabaseNotOpen);
  EXPECT_THROW(is_judges_code("123456"), DatabaseNotOpen);
}

}  // namespace
