#include "scoring/awards.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "commands/arguments.h"
#include "commands/field_list.h"
#include "commands/rows.h"
#include "scoring/sentences.h"

namespace {

const char kIndividual[] = "Individual ";
const char kTeamOverall[] = "Team Overall";
const char kTiedPlace[] = "T-";

// Where an award stands within its division: class types by id, then
// reasons, then the teams, then the individuals overall.
enum class Kind { kIndividual, kTeam };
int award_order(Kind kind, int category_order) {
  if (kind == Kind::kTeam) return kOverallOrder;
  return category_order == kOverallOrder ? kOverallOrder + 1 : category_order;
}

// The awards of one ranking (rows of one division and category), in reading
// order.
void add_award(Kind kind, std::vector<const RankedEntry*> rows, int places,
               std::vector<AwardRow>& out) {
  const auto shares_rank = [&rows](const RankedEntry* e) {
    return std::count_if(rows.begin(), rows.end(),
                         [e](const RankedEntry* o) { return o->rank == e->rank; }) > 1;
  };
  // Equal on the first key, yet ranked apart: the second key decided.
  const auto decided = [&rows](const RankedEntry* e) {
    return std::any_of(rows.begin(), rows.end(), [e](const RankedEntry* o) {
      return o->score == e->score && o->rank != e->rank;
    });
  };
  std::stable_sort(rows.begin(), rows.end(), [](const RankedEntry* a, const RankedEntry* b) {
    return std::tie(b->rank, a->name) < std::tie(a->rank, b->name);
  });
  for (const RankedEntry* e : rows) {
    if (e->rank > places || e->score.empty()) continue;
    AwardRow row;
    row.division = e->division;
    row.award = kind == Kind::kTeam ? kTeamOverall : kIndividual + e->category;
    row.rank = e->rank;
    row.place = (shares_rank(e) ? kTiedPlace : "") + std::to_string(e->rank);
    row.name = e->name;
    (kind == Kind::kTeam ? row.coach : row.team) = e->other;
    row.score = e->score;
    if (decided(e)) row.tie_break = tie_break_of(e->category_order);
    out.push_back(std::move(row));
  }
}

}  // namespace

std::vector<AwardRow> awards_of(const std::vector<RankedEntry>& indiv,
                                const std::vector<RankedEntry>& team, int places) {
  // (division number, award order) -> the kind and the rows of its ranking.
  std::map<std::pair<int, int>, std::pair<Kind, std::vector<const RankedEntry*>>> rankings;
  for (const RankedEntry& e : indiv) {
    auto& ranking = rankings[{e.division_number, award_order(Kind::kIndividual, e.category_order)}];
    ranking.first = Kind::kIndividual;
    ranking.second.push_back(&e);
  }
  for (const RankedEntry& e : team) {
    if (e.category_order != kOverallOrder) continue;
    auto& ranking = rankings[{e.division_number, award_order(Kind::kTeam, e.category_order)}];
    ranking.first = Kind::kTeam;
    ranking.second.push_back(&e);
  }
  std::vector<AwardRow> awards;
  for (const auto& entry : rankings)
    add_award(entry.second.first, entry.second.second, places, awards);
  return awards;
}

std::string fetch_awards(const std::string& argument) {
  const int places = read_arguments(Command::fetch_awards, argument)[arg::fetch_awards::places];
  if (places > kMaxAwardPlaces) return kPlacesNotOneToNinetyNine;
  std::vector<RankedEntry> indiv;
  std::vector<RankedEntry> team;
  std::string failure = indiv_ranking_entries(indiv);
  if (failure.empty()) failure = team_ranking_entries(team);
  if (!failure.empty()) return failure;
  std::string result;
  for (const AwardRow& award : awards_of(indiv, team, places)) {
    Row row(Command::fetch_awards);
    row["division"] = award.division;
    row["award"] = award.award;
    row["rank"] = std::to_string(award.rank);
    row["place"] = award.place;
    row["name"] = award.name;
    row["team"] = award.team;
    row["coach"] = award.coach;
    row["score"] = award.score;
    row["tie_break"] = award.tie_break;
    if (!result.empty()) result += kFieldSeparator;
    result += row.text();
  }
  return result;
}
