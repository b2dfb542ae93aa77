// Divisions and teams. Divisions are addressed by number (1000..9000), teams
// by number (division + 10, + 20, ... up to + 990); the schema's triggers
// give the numbers and guard the limits.
//
// Arguments and rows are the fields commands/commands.def declares. Saves
// take "none" (insert) or an entry's number as their key; deletes take the
// number, or "none" (answers "" without touching the database). Every
// refused change answers kConsistencyError with the rule that refused it and
// writes nothing; an update or delete of a number no row has answers "".
// Raise DatabaseNotOpen with no contest open, and ArgumentRefused for an
// argument the declaration does not allow.
#pragma once
#include <string>

// An update without a team size clears the size.
std::string save_division(const std::string& fields);
// By id; an empty team size when it has none.
std::string fetch_divisions(const std::string& ignored);
std::string delete_division(const std::string& number);
// A coach left empty is stored as none. An update never reads the division:
// a team keeps its division and number.
std::string save_team(const std::string& fields);
// Newest first; an empty coach when it has none.
std::string fetch_teams(const std::string& ignored);
std::string delete_team(const std::string& number);
