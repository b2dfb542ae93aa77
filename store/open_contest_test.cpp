#include "store/open_contest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "store/contest.h"
#include "store/database.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

class OpenContestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string folder = desktop.path();
    set_contest_platform({[folder] { return folder; },
                          [this](const std::string&) { return chosen_file; }});
  }
  void TearDown() override { close_database(); }

  TempDir desktop;
  std::string chosen_file;
};

TEST_F(OpenContestTest, AnswersNothingWithNoContestOpen) {
  close_database();
  EXPECT_EQ(fetch_open_contest(""), "");
}

// The name as stored, whichever way the contest came to be open, and
// nothing again once it is closed.
TEST_F(OpenContestTest, AnswersTheStoredNameOfTheOpenContest) {
  const std::string name = "F\xC3\xAAte 2026";
  ASSERT_EQ(create_contest(name), "");
  EXPECT_EQ(fetch_open_contest("ignored"), name);
  close_database();
  chosen_file = (fs::u8path(desktop.path()) / fs::u8path(name) / "contest.db").u8string();
  ASSERT_EQ(open_contest(""), name);
  EXPECT_EQ(fetch_open_contest(""), name);
  close_database();
  EXPECT_EQ(fetch_open_contest(""), "");
}

TEST_F(OpenContestTest, AnswersNothingForAFileWithoutAContestRow) {
  ASSERT_EQ(create_contest("Empty"), "");
  Statement remove("DELETE FROM contest;");
  remove.step();
  EXPECT_EQ(fetch_open_contest(""), "");
}

}  // namespace
