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
  size_t arguments = 0, rows = 0;
  for (size_t i = 0; i < kCommandCount; ++i) {
    arguments += argument_fields(static_cast<Command>(i)).size();
    rows += row_fields(static_cast<Command>(i)).size();
  }
  EXPECT_EQ(arguments, std::size(kArgumentFields));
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
}

}  // namespace
