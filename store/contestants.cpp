#include "store/contestants.h"

#include "commands/arguments.h"
#include "store/database.h"
#include "store/entries.h"
#include "store/sentences.h"

namespace {

const char kCountContestants[] = "SELECT COUNT(*) FROM contestants;";
const char kInsertContestant[] = "INSERT INTO contestants (team_no, name) VALUES (?, ?);";
const char kUpdateContestant[] = "UPDATE contestants SET name = ? WHERE number = ?;";
const char kListContestants[] =
    "SELECT divisions.name AS division_name, teams.name AS team_name, contestants.name, "
    "contestants.number FROM contestants JOIN teams ON contestants.team_no = teams.number "
    "JOIN divisions ON teams.division_no = divisions.number ORDER BY contestants.id DESC;";
const char kListContestantCounts[] =
    "SELECT divisions.name AS division, teams.name AS team, COUNT(contestants.id) AS count "
    "FROM teams LEFT JOIN contestants ON teams.number = contestants.team_no "
    "JOIN divisions ON teams.division_no = divisions.number GROUP BY teams.number "
    "ORDER BY MAX(contestants.id) DESC;";
const char kDeleteContestant[] = "DELETE FROM contestants WHERE number = ?;";

const int kContestantLimit = 12;

}  // namespace

int count_contestants() {
  Statement count(kCountContestants);
  return count.step() ? count.column_int(0) : 0;
}

std::string save_contestant(const std::string& argument) {
  namespace field = arg::call_save_contestant;
  const Arguments contestant = read_arguments(Command::call_save_contestant, argument);
  const std::string name = contestant[field::name];
  const std::optional<int> key = contestant[field::key];
  if (!key) {
    Statement insert(kInsertContestant);
    insert.bind_int(1, contestant[field::team]);
    insert.bind_text(2, name);
    return run_change(insert, ChangeContext(name, refusal::kNoSuchTeam));
  }
  // A contestant never changes team: its team is not read here.
  Statement update(kUpdateContestant);
  update.bind_text(1, name);
  update.bind_int(2, *key);
  return run_change(update, ChangeContext(name, nullptr));
}

std::string call_save_contestant(const std::string& argument) {
  if (count_contestants() >= kContestantLimit) return kContestantLimitReached;
  return save_contestant(argument);
}

std::string fetch_contestants(const std::string&) {
  Statement listing(kListContestants);
  return run_listing(listing, Command::fetch_contestants);
}

std::string fetch_contestant_counts(const std::string&) {
  Statement listing(kListContestantCounts);
  return run_listing(listing, Command::fetch_contestant_counts);
}

std::string delete_contestant(const std::string& number) {
  return delete_entry(arg::delete_contestant::number, kDeleteContestant, number,
                      refusal::kContestantHasPlacings);
}
