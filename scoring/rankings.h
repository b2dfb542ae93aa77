// Individual and team rankings per division: one per class type (only when
// the contest has more than one class type, and never for one named "None"),
// one on reasons ("Reasons") and one overall ("Overall").
//
// Ranks are competition ranks: rows equal on both keys share a rank and the
// next rank is skipped (1, 1, 3). Rows come ordered by division number, then
// class types by id, then Reasons, then Overall, then rank; the order among
// equal ranks is not fixed. Both commands run the scoring pass first, so they
// never rank stale scores. No placings: "". When the pass could not store
// the scores: kWriteError, and no ranking. Other errors as run_scoring_pass.
#pragma once
#include <string>
#include <vector>

// Command, argument ignored. Rows as commands/commands.def declares them; a
// row's category is a class type's name, "Reasons" or "Overall". Class type
// rows rank by the type's total then reasons sum; Reasons by the reasons
// total, ties to the lower placing-score sum over the classes with reasons;
// Overall by the total, then the reasons total. A contestant with no
// reasons score has an empty Reasons score and ranks last.
std::string fetch_indiv_rankings(const std::string& ignored);

// Command, argument ignored. Rows as fetch_indiv_rankings', naming the team
// and its coach. Only teams of type "Team", scored on the sum of their best
// `team_size` members, chosen separately for each ranking kind; a team with
// fewer than `team_size` members with placings (in that class type, for
// class type rows) is left out of that ranking.
std::string fetch_team_rankings(const std::string& ignored);

// The order of the two kinds after the class types, as the rows carry it.
inline constexpr int kReasonsOrder = 998;
inline constexpr int kOverallOrder = 999;

// One row of a ranking as its listing answers it, with the numbers that
// order it: for what builds on the rankings (the awards).
struct RankedEntry {
  int division_number;
  std::string division;
  int category_order;  // the class type's id, kReasonsOrder or kOverallOrder
  std::string category;
  int rank;
  std::string score;   // the first key, "" when it has none
  std::string name;    // the contestant, or the team
  std::string other;   // the contestant's team, or the team's coach ("" for none)
};

// The rows of fetch_indiv_rankings and fetch_team_rankings, in their order,
// appended to `entries`: "" when done, kWriteError (and no row) when the
// scoring pass could not store the scores. Raises as the commands.
std::string indiv_ranking_entries(std::vector<RankedEntry>& entries);
std::string team_ranking_entries(std::vector<RankedEntry>& entries);

// What the ranking of `category_order` breaks a tie on its first key with,
// as the organiser reads it (scoring/sentences.h): the reasons total for
// the class types and Overall, the lower placing total of the reasons
// classes for Reasons.
const char* tie_break_of(int category_order);
