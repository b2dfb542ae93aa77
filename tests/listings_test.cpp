// Every listing the declaration holds, run through the command table on a
// small contest: its rows are whole rows of the fields it declares, each
// value of its field's kind. A query that lists another number of columns,
// or its columns in another order, fails here.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/command_table.h"
#include "app/launcher_status.h"
#include "cards/wifi.h"
#include "commands/field_kinds.h"
#include "commands/rows.h"
#include "store/judges_code.h"
#include "tests/test_support.h"

namespace {

class Listings : public ::testing::Test {
 protected:
  void SetUp() override {
    initialize_functions(table);
    add_launcher_status_command(table);
    const std::string code = fetch_judges_code("");
    // The command, its argument's fields and its answer.
    const struct {
      const char* command;
      std::vector<std::string> argument;
      std::string answer;
    } steps[] = {
        {"save_division", {"none", "Junior", "3"}, ""},
        {"save_division", {"none", "Open", ""}, ""},
        {"save_team", {"none", "1000", "Red", "Team", "Kim Lee"}, ""},
        {"save_team", {"none", "2000", "Solo", "Indiv", ""}, ""},
        {"call_save_contestant", {"none", "1010", "Ann"}, ""},
        {"call_save_contestant", {"none", "1010", "Bo"}, ""},
        {"call_save_contestant", {"none", "1010", "Cy"}, ""},
        {"call_save_contestant", {"none", "2010", "Di"}, ""},
        {"save_class_type", {"none", "Beef"}, ""},
        {"save_class_type", {"none", "Sheep"}, ""},
        {"save_class", {"none", "1", "Steers", "1234", "253"}, ""},
        {"save_class", {"none", "2", "Ewes", "4321", "342"}, ""},
        {"save_class", {"none", "2", "Rams", "", ""}, ""},
        {"save_placing", {"none", "1", "1011", "1243", "41"}, ""},
        {"save_placing", {"none", "1", "1012", "0", ""}, ""},
        {"save_placing", {"none", "2", "1011", "4312", "38"}, ""},
        {"save_placing", {"none", "2", "2011", "1234", "50"}, ""},
        {"save_card_placing", {"127.0.0.2", "1013", "1", "2134"}, "true"},
        {"save_card_placing", {"127.0.0.2", "1013", "1", "1123"}, fields({"false", "Not a valid placing."})},
        {"save_card_reasons", {"127.0.0.3", code, "1013", "1", "29"}, "true"},
        {"save_judging_card", {"1012", "2", "2143", "3", ""}, ""},
        {"save_double_keying", {"on"}, ""},
        {"save_judging_card", {"2011", "3", "3412"},
         "The card of contestant 2011 is keyed once. It counts once it has been keyed a second time."},
        {"save_reasons_rooms", {"1", "2"}, ""},
    };
    for (const auto& step : steps)
      ASSERT_EQ(run(step.command, fields(step.argument)), step.answer) << step.command;
  }
  std::string run(const std::string& command, const std::string& argument) {
    return run_command(table, command + ":" + argument);
  }

  OpenContest contest;
  CommandTable table;
};

// Each row whole, each value of its field's kind or empty (NULL).
void expect_rows_of(Command command, const std::string& answer) {
  bool whole = false;
  const std::vector<Row> rows = read_rows(command, answer, &whole);
  EXPECT_TRUE(whole) << answer;
  for (const Row& row : rows)
    for (const FieldShape& field : row_fields(command)) {
      const std::string& value = row[field.name];
      EXPECT_TRUE(value.empty() || !kind_refusal(field.kind, value))
          << field.name << " is not of its kind: " << value;
    }
}

TEST_F(Listings, EveryListingAnswersWholeRowsOfItsFieldsEachOfItsKind) {
  // The arguments of the listings that take one.
  const std::map<std::string, std::string> arguments = {
      {"fetch_judging_card", "2011"},
      {"fetch_reasons_sheets", "1"},
      {"fetch_awards", "10"},
      {"fetch_card_names", fields({"1011", "1"})},
      {"fetch_card_names_and_placing", fields({"127.0.0.3", fetch_judges_code(""), "1013", "1"})},
  };
  size_t listings = 0;
  for (size_t i = 0; i < kCommandCount; ++i) {
    const Command command = static_cast<Command>(i);
    if (row_fields(command).empty()) continue;
    ++listings;
    const std::string name = command_name(command);
    SCOPED_TRACE(name);
    std::string argument;
    if (takes_argument(command)) {
      ASSERT_TRUE(arguments.count(name)) << "a listing this test does not know how to ask";
      argument = arguments.at(name);
    }
    const std::string answer = run(name, argument);
    ASSERT_NE(answer.rfind("ERROR:", 0), 0u) << answer;
    // Without a network address the Wi-Fi lines are none at all.
    if (command != Command::fetch_wifi_addresses) {
      EXPECT_FALSE(answer.empty());
    }
    expect_rows_of(command, answer);
  }
  EXPECT_GE(listings, 20u);
  expect_rows_of(Command::fetch_wifi_addresses, card_lines_with_qr("192.0.2.1"));
}

}  // namespace
