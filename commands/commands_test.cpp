#include "commands/commands.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace {

// What the reader, the table, the build's hostApi and the row checks take
// for granted of the declaration.
TEST(Commands, TheDeclarationIsWellFormed) {
  const std::regex identifier("[a-z][a-z_]*");
  std::set<std::string> names;
  for (size_t i = 0; i < kCommandCount; ++i) {
    const Command command = static_cast<Command>(i);
    const std::string name = command_name(command);
    SCOPED_TRACE(name);
    EXPECT_TRUE(names.insert(name).second) << "declared twice";
    EXPECT_TRUE(std::regex_match(name, identifier));
    EXPECT_EQ(find_command(name), command);

    std::set<std::string> argument_names;
    bool left_off = false;
    for (const FieldShape& field : argument_fields(command)) {
      SCOPED_TRACE(field.name);
      EXPECT_TRUE(std::regex_match(field.name, identifier));
      EXPECT_TRUE(argument_names.insert(field.name).second) << "a field named twice";
      // Only the end of an argument may be left off.
      if (left_off) {
        EXPECT_EQ(field.presence, Presence::kMayBeAbsent);
      }
      left_off = left_off || field.presence == Presence::kMayBeAbsent;
      // "none" is the key's own empty value.
      if (field.kind == FieldKind::kKey) {
        EXPECT_EQ(field.presence, Presence::kRequired);
      }
    }
    // A repeated group follows whole fields: none may be left off, on
    // either side of it, and all its lines name one group.
    for (const FieldShape& field : repeated_fields(command)) {
      SCOPED_TRACE(field.name);
      EXPECT_TRUE(std::regex_match(field.name, identifier));
      EXPECT_TRUE(argument_names.insert(field.name).second) << "a field named twice";
      EXPECT_NE(field.presence, Presence::kMayBeAbsent);
      EXPECT_FALSE(left_off) << "a group after a field that may be left off";
      EXPECT_STREQ(field.label, repeated_fields(command)[0].label);
      EXPECT_TRUE(std::regex_match(field.label, identifier));
      EXPECT_EQ(argument_names.count(field.label), 0u) << "a group named as a field";
    }
    std::set<std::string> row_names;
    for (const FieldShape& field : row_fields(command)) {
      SCOPED_TRACE(field.name);
      EXPECT_TRUE(std::regex_match(field.name, identifier));
      EXPECT_TRUE(row_names.insert(field.name).second) << "a field named twice";
      EXPECT_NE(std::string(field.label), "");
    }
  }
  EXPECT_EQ(find_command("no_such_command"), std::nullopt);
  EXPECT_EQ(find_command(""), std::nullopt);
}

// A command's lines stand together, or its fields would be cut short.
TEST(Commands, EachCommandsFieldsStandTogether) {
  size_t arguments = 0, repeated = 0, rows = 0;
  for (size_t i = 0; i < kCommandCount; ++i) {
    arguments += argument_fields(static_cast<Command>(i)).size();
    repeated += repeated_fields(static_cast<Command>(i)).size();
    rows += row_fields(static_cast<Command>(i)).size();
  }
  EXPECT_EQ(arguments, std::size(kArgumentFields));
  EXPECT_EQ(repeated, std::size(kRepeatedFields));
  EXPECT_EQ(rows, std::size(kRowFields));
}

TEST(Commands, FieldsAreFoundByName) {
  for (size_t i = 0; i < kCommandCount; ++i) {
    const Command command = static_cast<Command>(i);
    const Fields row = row_fields(command);
    for (size_t position = 0; position < row.size(); ++position)
      EXPECT_EQ(row_position(command, row[position].name), position) << row[position].name;
  }
  // A handle names its field in its own command's argument.
  const auto coach = arg::save_team::coach;
  EXPECT_EQ(coach.command, Command::save_team);
  EXPECT_STREQ(argument_fields(Command::save_team)[coach.position].name, "coach");
  EXPECT_EQ(argument_fields(Command::save_team)[coach.position].presence, Presence::kMayBeAbsent);
  EXPECT_THROW(row_position(Command::fetch_teams, "no_such_field"), std::logic_error);
  // A repeated field's handle counts within its group.
  EXPECT_EQ(arg::save_judging_card::class_id.position, 0u);
  EXPECT_EQ(arg::save_judging_card::placing.position, 1u);
  EXPECT_STREQ(repeated_fields(Command::save_judging_card)[1].name, "placing");
}

TEST(Commands, AGroupTakesAnyNumberOfWholeRepeats) {
  // contestant, then (class, placing) any number of times
  for (size_t count : {1u, 3u, 5u, 41u}) EXPECT_TRUE(allows_field_count(Command::save_judging_card, count));
  for (size_t count : {0u, 2u, 4u}) EXPECT_FALSE(allows_field_count(Command::save_judging_card, count));
  // Without a group: every field, less those that may be left off.
  EXPECT_TRUE(allows_field_count(Command::save_division, 2));
  EXPECT_TRUE(allows_field_count(Command::save_division, 3));
  EXPECT_FALSE(allows_field_count(Command::save_division, 4));
  EXPECT_TRUE(takes_argument(Command::save_judging_card));
  EXPECT_FALSE(takes_argument(Command::fetch_card_keyings));
}

}  // namespace
