// The rows behind the printed score sheets: one per placing, carrying the
// contestant's division, team, name and number and the class's official
// placing and cuts beside the contestant's own placing and scores.
#pragma once
#include <string>

// Command, argument ignored. Runs the scoring pass, then lists every placing
// as one row (as commands/commands.def declares it, NULL as ""), ordered by
// division number, contestant number, class type id and class id, so each
// contestant's rows are together and grouped by class type.
// "" when there are no placings. kWriteError, and no rows, when the pass
// could not store the scores; other errors as run_scoring_pass.
std::string fetch_score_sheets(const std::string& ignored);
