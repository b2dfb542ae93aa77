// The awards list, in the order an announcer reads it, built on the
// rankings (scoring/rankings.h): their ranks, never a ranking of its own.
//
// Per division (by number): the individuals of each class type (by id), on
// reasons, then the teams overall, then the individuals overall, the
// biggest award last. Within an award, from the lowest place called up to
// first; a place two or more share is read "T-3" for each of them, in name
// order. Where two rows are equal on the ranking's first key and its second
// key decided between them, each names that key (tie_break_of).
#pragma once
#include <string>
#include <vector>

#include "scoring/rankings.h"

inline constexpr int kMaxAwardPlaces = 99;

// One row of the list: commands/commands.def's fields of fetch_awards.
struct AwardRow {
  std::string division;
  std::string award;  // "Individual " + category, or "Team Overall"
  int rank;
  std::string place;  // "3", or "T-3" when shared
  std::string name;   // the contestant or the team
  std::string team;   // an individual's team ("" for a team)
  std::string coach;  // a team's coach ("" for an individual)
  std::string score;
  std::string tie_break;  // "" unless the second key decided
};

// The awards of the ranked rows `indiv` and `team` (in their listings'
// order), places 1 to `places` (ranks up to `places`, every row sharing the
// last one); rows without a score are no award. Pure.
std::vector<AwardRow> awards_of(const std::vector<RankedEntry>& indiv,
                                const std::vector<RankedEntry>& team, int places);

// Command: the number of places, 1 to kMaxAwardPlaces. The rows of
// awards_of on the current rankings, as a FieldList; "" for no placings.
// kPlacesNotOneToNinetyNine above that; kWriteError when the scoring pass
// could not store the scores. Raises DatabaseNotOpen and ArgumentRefused.
std::string fetch_awards(const std::string& places);
