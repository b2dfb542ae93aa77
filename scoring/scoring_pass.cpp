#include "scoring/scoring_pass.h"

#include <vector>

#include "scoring/placing_score.h"
#include "store/database.h"
#include "store/placings.h"
#include "store/sentences.h"

namespace {

// Served by the partial index of unscored placings.
const char kUnscoredSql[] =
    "SELECT p.id, p.placing, p.reasons_score, c.placing, c.cuts FROM placings p "
    "JOIN classes c ON c.id = p.class_id "
    "WHERE p.placing_score IS NULL AND c.placing IS NOT NULL AND c.cuts IS NOT NULL;";
// Whether the pass has anything to do: one row at most, from the same index.
const char kAnyUnscoredSql[] =
    "SELECT 1 FROM placings p JOIN classes c ON c.id = p.class_id "
    "WHERE p.placing_score IS NULL AND c.placing IS NOT NULL AND c.cuts IS NOT NULL LIMIT 1;";
const char kMarkScoredSql[] = "UPDATE contest SET scored_at = datetime('now', 'localtime');";
const char kIndivScoresSql[] =
    "SELECT contestants.name, contestant_no, classes.name, class_id, placings.placing, "
    "placing_score, reasons_score, total_score FROM placings "
    "JOIN contestants ON contestants.number = placings.contestant_no "
    "JOIN classes ON classes.id = placings.class_id ORDER BY contestants.name, class_id;";

std::vector<PlacingScore> read_rescores() {
  std::vector<PlacingScore> rescores;
  Statement select(kUnscoredSql);
  while (select.step()) {
    const int score = score_placing(select.column_int(1), select.column_int(3), select.column_int(4));
    // NULL reasons read as 0; added in 64 bits so an absurd stored value
    // cannot cause signed overflow.
    const long long total = static_cast<long long>(score) + select.column_int(2);
    rescores.push_back({select.column_int(0), score, static_cast<int>(total)});
  }
  return rescores;
}

}  // namespace

void run_scoring_pass() {
  // The common case, nothing changed, stays one short query and no
  // transaction.
  {
    Statement any(kAnyUnscoredSql);
    if (!any.step()) return;
  }
  // Begun before the statements are made, so that on an error they are
  // finalized before the rollback runs. Read again inside it, so what is
  // stored is what the transaction sees.
  Transaction transaction;
  // Any failed update stops the pass and undoes it: a score is never stored
  // without the rest of its pass.
  store_placing_scores(read_rescores());
  Statement mark(kMarkScoredSql);
  mark.step();
  transaction.commit();
}

std::string bring_scores_up_to_date() {
  try {
    run_scoring_pass();
  } catch (const DatabaseFailure& failure) {
    if (failure.kind() != DatabaseFailure::Kind::kNotWritten) throw;
    return kWriteError;
  }
  return std::string();
}

std::string fetch_indiv_scores(const std::string&) {
  // Scores the pass could not store would show as blanks, as if they were
  // results.
  std::string failure = bring_scores_up_to_date();
  if (!failure.empty()) return failure;
  Statement statement(kIndivScoresSql);
  return run_listing(statement, Command::fetch_indiv_scores);
}
