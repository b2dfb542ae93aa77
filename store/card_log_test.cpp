#include "store/card_log.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "store/contest.h"
#include "store/database.h"
#include "store/migrations.h"
#include "tests/store_test_helpers.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

CardLogEntry entry(const std::string& address, const char* kind, std::optional<int> contestant,
                   std::optional<int> class_id, const std::string& value, bool stored,
                   const std::string& reason = "") {
  return {address, kind, contestant, class_id, value, stored, reason};
}

class CardLogTest : public ::testing::Test {
 protected:
  OpenContest contest;
};

TEST_F(CardLogTest, ListsEightFieldsARowNewestFirst) {
  EXPECT_EQ(fetch_card_log(""), "");
  add_card_log_entry(entry("127.0.0.2", "placing", 1011, 3, "2143", true, "ignored when stored"));
  add_card_log_entry(entry("127.0.0.3", "placing", 1011, 3, "3412", false, "Already stored."));
  add_card_log_entry(entry("127.0.0.3", "reasons", 1011, 3, "45", true));
  std::vector<std::string> listing = split_listing(fetch_card_log(""));
  ASSERT_EQ(listing.size(), 24u);
  std::string now = query_text("SELECT datetime('now', 'localtime');");
  // The time is the usual local timestamp text; the three rows were written
  // within a second or two of `now`.
  for (size_t row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(listing[row * 8].size(), 19u);
    EXPECT_LE(listing[row * 8], now);
    EXPECT_EQ(listing[row * 8].substr(0, 10), now.substr(0, 10));
  }
  auto fields_of = [&](size_t row) {
    return std::vector<std::string>(listing.begin() + row * 8 + 1, listing.begin() + row * 8 + 8);
  };
  EXPECT_EQ(fields_of(0), (std::vector<std::string>{"127.0.0.3", "reasons", "1011", "3", "45", "stored", ""}));
  EXPECT_EQ(fields_of(1), (std::vector<std::string>{"127.0.0.3", "placing", "1011", "3", "3412", "refused",
                                                    "Already stored."}));
  EXPECT_EQ(fields_of(2), (std::vector<std::string>{"127.0.0.2", "placing", "1011", "3", "2143", "stored", ""}));
}

// The phone that stored a card is the address of its last stored row of
// that kind, as the log keeps addresses.
TEST_F(CardLogTest, NamesTheAddressThatStoredACard) {
  EXPECT_EQ(address_that_stored("placing", 1011, 3), "");
  add_card_log_entry(entry("127.0.0.2", "placing", 1011, 3, "2143", true));
  add_card_log_entry(entry("127.0.0.3", "placing", 1011, 3, "3412", false));
  add_card_log_entry(entry("127.0.0.4", "reasons", 1011, 3, "40", true));
  EXPECT_EQ(address_that_stored("placing", 1011, 3), "127.0.0.2");
  EXPECT_EQ(address_that_stored("reasons", 1011, 3), "127.0.0.4");
  EXPECT_EQ(address_that_stored("placing", 1011, 4), "");
  EXPECT_EQ(address_that_stored("placing", 1012, 3), "");
  // Stored again after the organiser deleted it: the newest storer.
  add_card_log_entry(entry("127.0.0.5", "placing", 1011, 3, "1234", true));
  EXPECT_EQ(address_that_stored("placing", 1011, 3), "127.0.0.5");

  const struct {
    std::string logged, address;
    bool same;
  } cases[] = {{"127.0.0.5", "127.0.0.5", true}, {"127.0.0.5", "127.0.0.50", false},
               {"", "", false}, {"a?b", "a\x1f" "b", true},
               {std::string(kCardLogTextLimit, '7'), std::string(60, '7'), true}};
  for (const auto& c : cases) EXPECT_EQ(is_logged_address(c.logged, c.address), c.same) << c.address;
}

TEST_F(CardLogTest, WhatAPhoneSentIsKeptShortAndPrintable) {
  const struct {
    std::string sent, kept;
  } cases[] = {
      {"1123", "1123"},
      {"", ""},
      {"<b>x</b>", "<b>x</b>"},
      {std::string("a\x1f" "b\nc\0d", 7), "a?b?c?d"},
      {"\xf0\x9f\x90\x84", "????"},
      {std::string(500, '7'), std::string(kCardLogTextLimit, '7')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kept);
    exec_sql("DELETE FROM card_log");
    add_card_log_entry(entry(c.sent, "placing", std::nullopt, std::nullopt, c.sent, false, "Why."));
    std::vector<std::string> row = split_listing(fetch_card_log(""));
    ASSERT_EQ(row.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(row.begin() + 1, row.end()),
              (std::vector<std::string>{c.kept, "placing", "", "", c.kept, "refused", "Why."}));
  }
}

TEST_F(CardLogTest, TheTableTakesOnlyTheTwoKindsAndOutcomes) {
  EXPECT_THROW(add_card_log_entry(entry("127.0.0.2", "delete", 1011, 3, "1234", true)),
               DatabaseFailure);
  EXPECT_EQ(query_text("SELECT COUNT(*) FROM card_log;"), "0");
}

TEST_F(CardLogTest, KeepsOnlyTheNewestRows) {
  {
    Transaction batch;
    for (int i = 0; i < kCardLogRowLimit + 5; ++i)
      add_card_log_entry(entry("127.0.0.2", "placing", 1011, 1, std::to_string(i), false));
    batch.commit();
  }
  EXPECT_EQ(query_text("SELECT COUNT(*) FROM card_log;"), std::to_string(kCardLogRowLimit));
  EXPECT_EQ(query_text("SELECT MIN(value + 0) FROM card_log;"), "5");
  EXPECT_EQ(split_listing(fetch_card_log(""))[5], std::to_string(kCardLogRowLimit + 4));
}

TEST(CardLogFile, AContestFileWithoutTheLogGetsItWhenOpened) {
  TempDir desktop;
  std::string folder = desktop.path();
  std::string file = folder + "/Old Show/contest.db";
  set_contest_platform({[folder] { return folder; }, [file](const std::string&) { return file; }});
  // A file as made before the log existed: the contest's tables only, and
  // no version.
  ASSERT_EQ(create_contest("Old Show"), "");
  for (const char* sql : {"DROP TABLE card_log;", "DROP TABLE judges_code;",
                          "DROP TABLE card_keyings;", "DROP TABLE verified_cards;",
                          "ALTER TABLE contest DROP COLUMN double_keying;",
                          "DROP TABLE reasons_rooms;",
                          "DROP TRIGGER unscore_changed_placing;",
                          "DROP TRIGGER unscore_class_placings;", "DROP INDEX unscored_placings;",
                          "PRAGMA user_version = 0;"})
    exec_sql(sql);
  close_database();

  ASSERT_EQ(open_contest(""), "Old Show");
  EXPECT_EQ(query_text("SELECT strict FROM pragma_table_list WHERE name = 'card_log';"), "1");
  add_card_log_entry(entry("127.0.0.2", "reasons", 1011, 2, "50", false));
  close_database();
  // Opening again keeps the rows already logged.
  ASSERT_EQ(open_contest(""), "Old Show");
  EXPECT_EQ(query_text("SELECT COUNT(*) FROM card_log;"), "1");
  close_database();
}

TEST(CardLogFile, ALogWithoutReasonsGetsTheColumnWhenOpenedAndKeepsItsRows) {
  TempDir desktop;
  std::string folder = desktop.path();
  std::string file = folder + "/Old Show/contest.db";
  set_contest_platform({[folder] { return folder; }, [file](const std::string&) { return file; }});
  // A file of the version before refusals gave their reason, with one row.
  write_contest_file_of_version(file, "Old Show", 2);
  {
    ContestDatabase old;
    ASSERT_TRUE(old.open(file));
    ASSERT_TRUE(old.execute_script(
        "INSERT INTO card_log (time, address, kind, contestant, class_id, value, outcome) "
        "VALUES ('2026-05-01 10:00:00', '127.0.0.2', 'placing', 1011, 1, '1234', 'refused');"));
  }

  ASSERT_EQ(open_contest(""), "Old Show");
  add_card_log_entry(entry("127.0.0.3", "placing", 1011, 1, "2143", false, "Why."));
  EXPECT_EQ(fetch_card_log(""),
            fields({query_text("SELECT time FROM card_log WHERE id = 2"), "127.0.0.3", "placing", "1011",
                    "1", "2143", "refused", "Why.", "2026-05-01 10:00:00", "127.0.0.2", "placing", "1011",
                    "1", "1234", "refused", ""}));
  close_database();
  ASSERT_EQ(open_contest(""), "Old Show");
  EXPECT_EQ(query_text("SELECT COUNT(*) FROM card_log;"), "2");
  close_database();
}

}  // namespace
