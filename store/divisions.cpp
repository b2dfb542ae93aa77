#include "store/divisions.h"

#include <optional>

#include "commands/arguments.h"
#include "store/database.h"
#include "store/entries.h"
#include "store/sentences.h"

namespace {

const char kInsertDivision[] = "INSERT INTO divisions (name, team_size) VALUES (?, ?);";
const char kUpdateDivision[] = "UPDATE divisions SET name = ?, team_size = ? WHERE number = ?;";
const char kListDivisions[] = "SELECT id, name, team_size, number FROM divisions ORDER BY id;";
const char kDeleteDivision[] = "DELETE FROM divisions WHERE number = ?;";

const char kInsertTeam[] = "INSERT INTO teams (division_no, name, type, coach) VALUES (?, ?, ?, ?);";
const char kUpdateTeam[] = "UPDATE teams SET name = ?, type = ?, coach = ? WHERE number = ?;";
const char kListTeams[] =
    "SELECT teams.id, divisions.name AS division_name, teams.name, teams.type, teams.coach, "
    "teams.number FROM teams JOIN divisions ON teams.division_no = divisions.number "
    "ORDER BY teams.id DESC;";
const char kDeleteTeam[] = "DELETE FROM teams WHERE number = ?;";

std::string insert_division(const std::string& name, std::optional<int> team_size) {
  Statement insert(kInsertDivision);
  insert.bind_text(1, name);
  bind_optional_int(insert, 2, team_size);
  return run_change(insert, ChangeContext(name, nullptr));
}

std::string update_division(int number, const std::string& name, std::optional<int> team_size) {
  Statement update(kUpdateDivision);
  update.bind_text(1, name);
  bind_optional_int(update, 2, team_size);
  update.bind_int(3, number);
  return run_change(update, ChangeContext(name, nullptr));
}

struct TeamEntry {
  std::string name;
  std::string type;
  std::optional<std::string> coach;
};

std::string insert_team(int division, const TeamEntry& entry) {
  Statement insert(kInsertTeam);
  insert.bind_int(1, division);
  insert.bind_text(2, entry.name);
  insert.bind_text(3, entry.type);
  bind_optional_text(insert, 4, entry.coach);
  return run_change(insert, ChangeContext(entry.name, refusal::kNoSuchDivision));
}

std::string update_team(int number, const TeamEntry& entry) {
  Statement update(kUpdateTeam);
  update.bind_text(1, entry.name);
  update.bind_text(2, entry.type);
  bind_optional_text(update, 3, entry.coach);
  update.bind_int(4, number);
  return run_change(update, ChangeContext(entry.name, nullptr));
}

}  // namespace

std::string save_division(const std::string& argument) {
  namespace field = arg::save_division;
  const Arguments division = read_arguments(Command::save_division, argument);
  const std::optional<int> key = division[field::key];
  if (!key) return insert_division(division[field::name], division[field::team_size]);
  return update_division(*key, division[field::name], division[field::team_size]);
}

std::string fetch_divisions(const std::string&) {
  Statement listing(kListDivisions);
  return run_listing(listing, Command::fetch_divisions);
}

std::string delete_division(const std::string& number) {
  return delete_entry(arg::delete_division::number, kDeleteDivision, number,
                      refusal::kDivisionHasTeams);
}

std::string save_team(const std::string& argument) {
  namespace field = arg::save_team;
  const Arguments team = read_arguments(Command::save_team, argument);
  const TeamEntry entry{team[field::name], team[field::type], team[field::coach]};
  const std::optional<int> key = team[field::key];
  if (!key) return insert_team(team[field::division], entry);
  // A team never moves to another division: its division is not read here.
  return update_team(*key, entry);
}

std::string fetch_teams(const std::string&) {
  Statement listing(kListTeams);
  return run_listing(listing, Command::fetch_teams);
}

std::string delete_team(const std::string& number) {
  return delete_entry(arg::delete_team::number, kDeleteTeam, number, refusal::kTeamHasContestants);
}
