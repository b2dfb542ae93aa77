#include "commands/rows.h"

#include <gtest/gtest.h>

#include "commands/field_list.h"

namespace {

const std::string kSep(1, kFieldSeparator);

TEST(Rows, ARowIsWrittenByNameInItsDeclaredOrder) {
  Row status(Command::fetch_backup_status);
  status["problem"] = "The disk is full.";
  status["made"] = "2026-12-11 14:30";
  EXPECT_EQ(status.text(), "2026-12-11 14:30" + kSep + kSep + "The disk is full.");
  EXPECT_THROW(status["no_such_field"], std::logic_error);
}

TEST(Rows, AnAnswerIsReadBackByName) {
  bool whole = false;
  const auto rows = read_rows(Command::fetch_class_types, "1" + kSep + "Beef" + kSep + "2" + kSep, &whole);
  EXPECT_TRUE(whole);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["name"], "Beef");
  EXPECT_EQ(rows[1]["id"], "2");
  EXPECT_EQ(rows[1]["name"], "");  // an empty last field is kept
  EXPECT_EQ(read_rows(Command::fetch_class_types, "", &whole).size(), 0u);
  EXPECT_TRUE(whole);
  // Fields left over are no row: only the whole rows are read.
  EXPECT_EQ(read_rows(Command::fetch_class_types, "1" + kSep + "Beef" + kSep + "2", &whole).size(), 1u);
  EXPECT_FALSE(whole);
  EXPECT_EQ(read_rows(Command::create_contest, "x", &whole).size(), 0u);  // no rows declared
  EXPECT_FALSE(whole);
}

}  // namespace
