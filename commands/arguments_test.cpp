#include "commands/arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/field_list.h"
#include "commands/sentences.h"

namespace {

std::string list(const std::vector<std::string>& parts) {
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i) text += (i ? std::string(1, kFieldSeparator) : "") + parts[i];
  return text;
}

// The sentence read_arguments refuses `text` with; "" when it reads.
std::string refusal(Command command, const std::string& text) {
  try {
    read_arguments(command, text);
    return "";
  } catch (const ArgumentRefused& refused) {
    return refused.what();
  }
}

TEST(Arguments, TakeEveryFieldLessThoseThatMayBeLeftOff) {
  const struct {
    Command command;
    std::string text;
    const char* refusal;
  } cases[] = {
      // key, name, team size (may be left off)
      {Command::save_division, list({"none", "Junior", "3"}), ""},
      {Command::save_division, list({"none", "Junior", ""}), ""},
      {Command::save_division, list({"none", "Junior"}), ""},
      {Command::save_division, list({"none"}), kNotANumber},
      {Command::save_division, "", kNotANumber},
      {Command::save_division, list({"none", "Junior", "3", ""}), kNotANumber},
      {Command::save_division, list({"none", "Junior", "3", "x"}), kNotANumber},
      // key, class, contestant, placing (may be empty), reasons (may be left off)
      {Command::save_placing, list({"none", "1", "1011", "", ""}), ""},
      {Command::save_placing, list({"none", "1", "1011", "1234"}), ""},
      {Command::save_placing, list({"none", "1", "1011"}), kNotANumber},
      // One field: the whole text, "" included.
      {Command::delete_division, "1000", ""},
      {Command::delete_division, "", kNotANumber},
      {Command::delete_division, list({"1000", ""}), kNotANumber},
      {Command::backup_contest, "", ""},
      {Command::create_contest, "", kNotAContestName},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(command_name(c.command));
    SCOPED_TRACE(c.text);
    EXPECT_EQ(refusal(c.command, c.text), c.refusal);
  }
}

TEST(Arguments, TheFirstFieldNotOfItsKindNamesTheRefusal) {
  const struct {
    Command command;
    std::vector<std::string> parts;
    const char* refusal;
  } cases[] = {
      {Command::save_team, {"x", "y", "Tab\there", "Club"}, kNotANumber},
      {Command::save_team, {"none", "1000", "Tab\there", "Club"}, kNotAName},
      {Command::save_team, {"none", "1000", "Reds", "Club"}, kNotATeamType},
      {Command::save_team, {"none", "1000", "Reds", "Team", "Line\nbreak"}, kNotAName},
      {Command::save_class, {"none", "1", "Steers", "1123", "253"}, kNotAPlacing},
      {Command::save_class, {"none", "1", "Steers", "1234", "100"}, kNotCuts},
      {Command::save_placing, {"none", "1", "1011", "1123", "51"}, kNotAPlacing},
      {Command::save_placing, {"none", "1", "1011", "1234", "51"}, kNotAReasonsScore},
      {Command::save_placing, {"none", "1", "1011", "", "fifty"}, kNotANumber},
      {Command::save_card_placing, {"127.0.0.2", "1011", "1", ""}, kNotAPlacing},
      {Command::save_card_reasons, {"127.0.0.2", "", "1011", "01", "40"}, kNotANumber},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(command_name(c.command));
    SCOPED_TRACE(list(c.parts));
    EXPECT_EQ(refusal(c.command, list(c.parts)), c.refusal);
  }
}

TEST(Arguments, FieldsReadAsTheValuesOfTheirKinds) {
  namespace field = arg::save_team;
  const Arguments team = read_arguments(Command::save_team, list({"none", "1000", "Reds", "Team", ""}));
  EXPECT_EQ(team[field::key], std::nullopt);
  EXPECT_EQ(team[field::division], 1000);
  EXPECT_EQ(team[field::name], "Reds");
  EXPECT_EQ(team[field::type], "Team");
  EXPECT_EQ(team[field::coach], std::nullopt);
  const Arguments update = read_arguments(Command::save_team, list({"1010", "1000", "Reds", "Indiv", "Kim"}));
  EXPECT_EQ(update[field::key], 1010);
  EXPECT_EQ(update[field::coach], std::optional<std::string>("Kim"));

  const Arguments left_off = read_arguments(Command::save_division, list({"none", "Open"}));
  EXPECT_EQ(left_off[arg::save_division::team_size], std::nullopt);
  const Arguments placing = read_arguments(Command::save_placing, list({"7", "2", "1011", "0", "50"}));
  EXPECT_EQ(placing[arg::save_placing::placing], std::optional<int>(0));
  EXPECT_EQ(placing[arg::save_placing::reasons], std::optional<int>(50));
}

// The card commands look at the code before anything is checked.
TEST(Arguments, TextIsAsItCameAndNeverRaises) {
  namespace field = arg::save_card_reasons;
  const Arguments write(Command::save_card_reasons, list({"127.0.0.2", "123456", "x"}));
  EXPECT_EQ(write.text(field::address), "127.0.0.2");
  EXPECT_EQ(write.text(field::code), "123456");
  EXPECT_EQ(write.text(field::contestant), "x");
  EXPECT_EQ(write.text(field::reasons), "");
  EXPECT_THROW(write.check(), ArgumentRefused);
  // A wrong count refuses every read, even of a field that is fine.
  try {
    write[field::address];
    FAIL();
  } catch (const ArgumentRefused& refused) {
    EXPECT_STREQ(refused.what(), kNotANumber);
  }
}

TEST(Arguments, AFieldOfAnotherCommandIsAMistakeInTheCode) {
  const Arguments division = read_arguments(Command::save_division, list({"none", "Open"}));
  EXPECT_THROW(division[arg::save_class_type::name], std::logic_error);
  EXPECT_THROW(division.text(arg::save_class_type::name), std::logic_error);
}

}  // namespace
