#include "store/refusals.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "store/classes.h"
#include "store/contestants.h"
#include "store/database.h"
#include "store/divisions.h"
#include "store/migrations.h"
#include "store/placings.h"
#include "store/sentences.h"
#include "tests/store_test_helpers.h"
#include "tests/test_support.h"

namespace {

using Handler = std::string (*)(const std::string&);

// Division Junior (1000, teams of 3) with team Red (1010, a Team) and its
// contestants Ann (1011, placed in class 1) and Bo (1012); division Open
// (2000, no team size) with team Solo (2010, Indiv); class type Beef (1)
// and its class Steers (1, 1234 and 253).
void add_fixture() {
  for (const char* sql :
       {"INSERT INTO divisions (name, team_size) VALUES ('Junior', 3);",
        "INSERT INTO divisions (name) VALUES ('Open');",
        "INSERT INTO teams (division_no, name, type) VALUES (1000, 'Red', 'Team');",
        "INSERT INTO teams (division_no, name, type) VALUES (2000, 'Solo', 'Indiv');",
        "INSERT INTO contestants (team_no, name) VALUES (1010, 'Ann');",
        "INSERT INTO contestants (team_no, name) VALUES (1010, 'Bo');",
        "INSERT INTO class_types (name) VALUES ('Beef');",
        "INSERT INTO classes (type_id, name, placing, cuts, timestamp) "
        "VALUES (1, 'Steers', 1234, 253, '2000-01-01 00:00:00');",
        "INSERT INTO placings (class_id, contestant_no, placing, timestamp) "
        "VALUES (1, 1011, 1234, '2000-01-01 00:00:00');"})
    exec_sql(sql);
}

std::string refused(const std::string& reason) { return consistency_error(reason); }

// Every trigger and constraint of the schema, each refusing a change as the
// organiser would make it where a command can, and as a statement where
// none does: the sentence says which rule it was.
TEST(Refusals, EveryRuleOfTheSchemaSaysWhichItIs) {
  const struct {
    const char* rule;
    std::vector<std::string> setup;
    Handler handler;          // the command, or nullptr for `statement`
    std::string argument;     // the command's argument, or the statement
    std::string answer;
  } cases[] = {
      {"divisions.name UNIQUE", {}, save_division, fields({"none", "Junior", "3"}),
       refused("a division named Junior is already in the contest.")},
      {"divisions.name CHECK", {}, save_division, fields({"none", "", "3"}),
       refused(refusal::kEmptyName)},
      {"divisions.id CHECK",
       {"INSERT INTO divisions (name) VALUES ('D3'), ('D4'), ('D5'), ('D6'), ('D7'), ('D8'), "
        "('D9');"},
       save_division, fields({"none", "D10", "3"}), refused(refusal::kDivisionLimit)},
      {"validate_division_team_size", {}, save_division, fields({"1000", "Junior", ""}),
       refused(refusal::kTeamSizeInUse)},
      {"teams UNIQUE (division_no, name)", {}, save_team, fields({"none", "1000", "Red", "Indiv", ""}),
       refused("a team named Red is already in this division.")},
      {"teams.name CHECK", {}, save_team, fields({"none", "1000", "", "Indiv", ""}),
       refused(refusal::kEmptyName)},
      {"teams FOREIGN KEY division_no", {}, save_team, fields({"none", "4000", "Blue", "Indiv", ""}),
       refused(refusal::kNoSuchDivision)},
      {"check_team_number_limit",
       {"INSERT INTO teams (division_no, name, type) VALUES (2000, 'Last', 'Indiv');",
        "UPDATE teams SET number = 2990 WHERE name = 'Last';"},
       save_team, fields({"none", "2000", "More", "Indiv", ""}), refused(refusal::kTeamLimit)},
      {"validate_team_requires_size", {}, save_team, fields({"none", "2000", "Blue", "Team", ""}),
       refused(refusal::kTeamNeedsTeamSize)},
      {"validate_team_requires_size_update", {}, save_team,
       fields({"2010", "2000", "Solo", "Team", ""}), refused(refusal::kTeamNeedsTeamSize)},
      {"divisions FOREIGN KEY (delete)", {}, delete_division, "1000",
       refused(refusal::kDivisionHasTeams)},
      {"contestants.name UNIQUE", {}, call_save_contestant, fields({"none", "2010", "Ann"}),
       refused("a contestant named Ann is already in the contest.")},
      {"contestants.name CHECK", {}, call_save_contestant, fields({"1012", "1010", ""}),
       refused(refusal::kEmptyName)},
      {"contestants FOREIGN KEY team_no", {}, call_save_contestant, fields({"none", "1090", "Cy"}),
       refused(refusal::kNoSuchTeam)},
      {"check_contestant_number_limit",
       {"INSERT INTO contestants (team_no, name) VALUES (1010, 'C3'), (1010, 'C4'), (1010, 'C5'), "
        "(1010, 'C6'), (1010, 'C7'), (1010, 'C8'), (1010, 'C9');"},
       call_save_contestant, fields({"none", "1010", "C10"}), refused(refusal::kContestantLimit)},
      {"teams FOREIGN KEY (delete)", {}, delete_team, "1010", refused(refusal::kTeamHasContestants)},
      {"class_types.name UNIQUE", {}, save_class_type, fields({"none", "Beef"}),
       refused("a class type named Beef is already in the contest.")},
      {"class_types.name CHECK", {}, save_class_type, fields({"1", ""}), refused(refusal::kEmptyName)},
      {"classes.name UNIQUE", {}, save_class, fields({"none", "1", "Steers", "", ""}),
       refused("a class named Steers is already in the contest.")},
      {"classes.name CHECK", {}, save_class, fields({"1", "1", "", "", ""}),
       refused(refusal::kEmptyName)},
      {"classes FOREIGN KEY type_id", {}, save_class, fields({"none", "7", "Heifers", "", ""}),
       refused(refusal::kNoSuchClassType)},
      {"classes FOREIGN KEY type_id (update)", {}, save_class, fields({"1", "7", "Steers", "1234", "253"}),
       refused(refusal::kNoSuchClassType)},
      {"class_types FOREIGN KEY (delete)", {}, delete_class_type, "1",
       refused(refusal::kClassTypeHasClasses)},
      {"placings UNIQUE (class_id, contestant_no)", {}, save_placing,
       fields({"none", "1", "1011", "4321", ""}), refused(refusal::kPlacingTaken)},
      {"placings FOREIGN KEY class_id", {}, save_placing, fields({"none", "7", "1012", "1234", ""}),
       refused(refusal::kNoSuchClass)},
      {"placings FOREIGN KEY contestant_no", {}, save_placing,
       fields({"none", "1", "1099", "1234", ""}), refused(refusal::kNoSuchContestant)},
      {"placings FOREIGN KEY contestant_no (update)", {}, save_placing,
       fields({"1", "1", "1099", "1234", ""}), refused(refusal::kNoSuchContestant)},
      {"classes FOREIGN KEY (delete)", {}, delete_class, "1", refused(refusal::kClassHasPlacings)},
      {"contestants FOREIGN KEY (delete)", {}, delete_contestant, "1011",
       refused(refusal::kContestantHasPlacings)},
      {"reasons need a placing", {}, save_placing, fields({"none", "1", "1012", "", "40"}),
       refused(refusal::kNoPlacingForReasons)},
      // No command can make these; the file keeps them all the same.
      {"contest.id CHECK", {}, nullptr,
       "INSERT INTO contest (id, name, scored_at) VALUES (2, 'Second', '');",
       refused(refusal::kOneRowOnly)},
      {"contest.id PRIMARY KEY", {}, nullptr,
       "INSERT INTO contest (id, name, scored_at) VALUES (1, 'Again', '');",
       refused(refusal::kNumberTaken)},
      {"judges_code.id CHECK", {}, nullptr, "INSERT INTO judges_code (id, code) VALUES (2, '1');",
       refused(refusal::kOneRowOnly)},
      {"card_log.kind CHECK", {}, nullptr,
       "INSERT INTO card_log (time, address, kind, value, outcome) VALUES ('', '', 'x', '', 'stored');",
       refused(refusal::kNotACardLogRow)},
      {"card_log.outcome CHECK", {}, nullptr,
       "INSERT INTO card_log (time, address, kind, value, outcome) VALUES ('', '', 'placing', '', 'x');",
       refused(refusal::kNotACardLogRow)},
      {"teams.number UNIQUE", {}, nullptr, "UPDATE teams SET number = 1010 WHERE number = 2010;",
       refused(refusal::kNumberTaken)},
      {"divisions.number UNIQUE", {}, nullptr, "UPDATE divisions SET number = 1000 WHERE number = 2000;",
       refused(refusal::kNumberTaken)},
      {"contestants.number UNIQUE", {}, nullptr,
       "UPDATE contestants SET number = 1011 WHERE number = 1012;", refused(refusal::kNumberTaken)},
      {"NOT NULL", {}, nullptr, "INSERT INTO teams (division_no, name) VALUES (1000, 'Typeless');",
       refused(refusal::kValueMissing)},
      {"STRICT", {}, nullptr, "INSERT INTO divisions (name, team_size) VALUES ('Teens', 'three');",
       refused(refusal::kWrongType)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    OpenContest contest;
    add_fixture();
    for (const std::string& sql : c.setup) exec_sql(sql);
    const std::string before = contest_snapshot();
    if (c.handler) {
      EXPECT_EQ(answer_of(c.handler, c.argument), c.answer);
    } else {
      Statement statement(c.argument.c_str());
      EXPECT_EQ(run_change(statement), c.answer);
    }
    EXPECT_EQ(contest_snapshot(), before) << "a refused change wrote something";
  }
}

// A trigger or CHECK added to the layout without a reason would be refused
// with the bare sentence: each must have its own.
TEST(Refusals, EveryTriggerAndCheckOfTheLayoutHasAReason) {
  std::string layout;
  for (const char* script : layout_scripts(kSchemaVersion)) layout += script;
  const std::regex raise(R"(RAISE\(ABORT, '([^']*)'\))");
  const std::regex check(R"(CHECK \(((?:[^()]|\([^()]*\))*)\))");
  std::vector<std::string> messages;
  for (std::sregex_iterator it(layout.begin(), layout.end(), raise), end; it != end; ++it)
    messages.push_back((*it)[1]);
  for (std::sregex_iterator it(layout.begin(), layout.end(), check), end; it != end; ++it)
    messages.push_back("CHECK constraint failed: " + (*it)[1].str());
  EXPECT_GE(messages.size(), 15u);
  for (const std::string& message : messages)
    EXPECT_NE(refusal_reason(message, ChangeContext()), "") << message;
}

}  // namespace
