// The placings table: the only place that writes it. The organiser's
// placings and reasons scores, the phones' cards and the scoring pass's
// scores all go through here. Every write of a placing or a reasons score
// stamps the row with the current local time; the schema's triggers clear
// its scores, which makes the scoring pass rescore it.
//
// Arguments and rows of the commands are the fields commands/commands.def
// declares. A refused change answers kConsistencyError with the rule that
// refused it and writes nothing. Raise DatabaseNotOpen with no contest open,
// and ArgumentRefused for an argument the declaration does not allow.
#pragma once
#include <string>
#include <utility>
#include <vector>

// With a placing: "none" inserts it, an id corrects that whole row (reasons
// none when left empty; "" for an unknown id). "none" without a placing but
// with reasons sets the reasons of the existing placing of that class and
// contestant (refused when there is none). Anything else answers "" and
// writes nothing.
std::string save_placing(const std::string& fields);
// Most recently written first, same-second writes by newest id; an empty
// reasons score when it has none.
std::string fetch_placings(const std::string& ignored);
// Every contestant (also 0 and 0), fewest placings first, then fewest
// reasons, then by number.
std::string fetch_placing_counts(const std::string& ignored);
// The id, or "none" (answers "" without touching the database); "" also for
// an unknown id.
std::string delete_placing(const std::string& id);

// A phone's placing, without a reasons score, inserted once per contestant
// and class: true when stored, false when the file refused it (one is
// stored already, or a number names nothing). Raises DatabaseFailure
// (kNotWritten) when the file cannot be written, and DatabaseNotOpen.
bool insert_card_placing(int class_id, int contestant, int placing);
// A phone's reasons score, set on the placing of that class and contestant
// when it has none yet: true when a row changed, false otherwise. Raises as
// insert_card_placing.
bool set_card_reasons(int class_id, int contestant, int reasons);

// Whether class `class_id` exists (first) and contestant `contestant`
// exists (second); a number that names nothing, such as 0, reads false.
std::pair<bool, bool> parts_exist(int class_id, int contestant);

// A placing keyed from a judging card on the organiser's page: inserted, or
// set over the placing stored for that class and contestant, whose reasons
// score stays (a placing equal to the stored one changes nothing). Raises
// DatabaseFailure when the file refuses it or cannot be written; the
// caller's transaction decides what that undoes.
void put_keyed_placing(int class_id, int contestant, int placing);

// A placing's scores as the scoring pass computes them.
struct PlacingScore {
  int id;
  int placing_score;
  int total_score;
};
// Stores each one's scores, and nothing else of its row (no timestamp, no
// trigger runs). Raises DatabaseFailure at the first that cannot be stored;
// the caller's transaction decides what that undoes.
void store_placing_scores(const std::vector<PlacingScore>& scores);

// One score of a reasons sheet: a contestant and the score the judge wrote.
struct SheetReasons {
  int contestant;
  int reasons;  // 0 to 50
};
// Sets each one's reasons score on its placing in class `class_id`, in one
// transaction: "" when every one was stored; when any contestant has no
// placing in that class, or names no contestant, nothing is stored and the
// answer names them (sheet_refused). kConsistencyError with kNoSuchClass
// for an unknown class; kWriteError when the file cannot be written.
// Raises DatabaseNotOpen.
std::string store_sheet_reasons(int class_id, const std::vector<SheetReasons>& scores);
