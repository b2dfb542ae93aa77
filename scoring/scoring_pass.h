// Keeps placings.placing_score and total_score current, lazily: scores are
// computed only when a reader needs them and only where something changed.
//
// What changed is kept by the file itself, never by the clock: the schema's
// triggers (store/migrations.cpp) set a placing's scores to NULL whenever
// its placing, reasons score, class or contestant is written, and every
// score of a class whenever its official placing or cuts change. A NULL
// score is therefore exactly a score that may be out of date, and the pass
// rescores those.
#pragma once
#include <string>

// Rescores every placing without a stored score whose class has an official
// placing and cuts: placing_score against them, total_score placing_score
// plus reasons_score (NULL counting 0). Placings of a class without official
// placing or cuts keep no score. When there is nothing to rescore, one query
// and nothing is written; otherwise the scores and the move of
// contest.scored_at to now are committed together, or neither is: any
// error, a failed COMMIT included, rolls everything back and raises.
// Raises DatabaseNotOpen / DatabaseFailure (kNotWritten when the file could
// not be written, a full disk for one) / CommandInterrupted.
void run_scoring_pass();

// Runs the pass for a command about to show scores: "" when the stored
// scores are current, kWriteError when the pass could not store them.
// Raises as run_scoring_pass for any other error.
std::string bring_scores_up_to_date();

// Command, argument ignored. Runs the pass, then lists every placing with
// its scores (a row as commands/commands.def declares it, NULL as ""),
// ordered by contestant name then class id; "" when there are no placings.
// kWriteError, and no listing, when the pass could not store the scores.
std::string fetch_indiv_scores(const std::string& ignored);
