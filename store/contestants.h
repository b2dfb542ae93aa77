// Contestants, addressed by number (team + 1 .. + 9); at most 12 a contest,
// on top of the schema's nine a team.
//
// Arguments and rows are the fields commands/commands.def declares for
// call_save_contestant and the listings. A refused change answers
// kConsistencyError with the rule that refused it and writes nothing. Raise
// DatabaseNotOpen with no contest open, and ArgumentRefused for an argument
// the declaration does not allow.
#pragma once
#include <string>

// The number of contestants in the open contest (0 when the count gives no row).
int count_contestants();
// The handler: the name is stored as received. An update never reads the
// team: a contestant keeps its team and number.
std::string save_contestant(const std::string& fields);
// The command: refuses with kContestantLimitReached when 12 or more
// contestants exist (inserts and renames alike), before the argument is
// looked at; otherwise runs save_contestant.
std::string call_save_contestant(const std::string& fields);
// Newest first.
std::string fetch_contestants(const std::string& ignored);
// Every team (also with 0), teams with the newest contestant first, teams
// without contestants last.
std::string fetch_contestant_counts(const std::string& ignored);
// The number, or "none" (answers "" without touching the database).
std::string delete_contestant(const std::string& number);
