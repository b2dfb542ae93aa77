#include "store/placings.h"

#include <optional>
#include <utility>

#include "commands/arguments.h"
#include "store/database.h"
#include "store/entries.h"
#include "store/sentences.h"

namespace {

const char kInsertPlacing[] =
    "INSERT INTO placings (class_id, contestant_no, placing, reasons_score, timestamp) "
    "VALUES (?, ?, ?, ?, datetime('now', 'localtime'));";
const char kUpdateReasons[] =
    "UPDATE placings SET reasons_score = ?, timestamp = datetime('now', 'localtime') "
    "WHERE class_id = ? AND contestant_no = ?;";
const char kCorrectPlacing[] =
    "UPDATE placings SET class_id = ?, contestant_no = ?, placing = ?, reasons_score = ?, "
    "timestamp = datetime('now', 'localtime') WHERE id = ?;";
// Placings written within the same second come newest id first, so the
// listing does not reshuffle between two fetches.
const char kListPlacings[] =
    "SELECT id, class_id, contestant_no, placing, reasons_score FROM placings "
    "ORDER BY timestamp DESC, id DESC;";
const char kListPlacingCounts[] =
    "SELECT c.number AS contestant_no, COUNT(p.placing) AS p_count, "
    "COUNT(p.reasons_score) AS r_count FROM contestants AS c LEFT JOIN placings AS p "
    "ON c.number = p.contestant_no GROUP BY c.number ORDER BY p_count, r_count, contestant_no;";
const char kDeletePlacing[] = "DELETE FROM placings WHERE id = ?;";
// Which of a placing's two numbers names nothing, for a refused write.
const char kPartsThatExist[] =
    "SELECT (SELECT COUNT(*) FROM classes WHERE id = ?), "
    "(SELECT COUNT(*) FROM contestants WHERE number = ?);";

// A phone's writes: a placing once per contestant and class, and a reasons
// score once per placing.
const char kInsertCardPlacing[] =
    "INSERT INTO placings (class_id, contestant_no, placing, timestamp) "
    "VALUES (?, ?, ?, datetime('now', 'localtime'));";
const char kSetCardReasons[] =
    "UPDATE placings SET reasons_score = ?, timestamp = datetime('now', 'localtime') "
    "WHERE class_id = ? AND contestant_no = ? AND reasons_score IS NULL;";
// A judging card's placing, over the stored one only when it differs, so
// an unchanged placing keeps its scores and its time.
const char kPutKeyedPlacing[] =
    "INSERT INTO placings (class_id, contestant_no, placing, timestamp) "
    "VALUES (?, ?, ?, datetime('now', 'localtime')) "
    "ON CONFLICT (class_id, contestant_no) DO UPDATE SET placing = excluded.placing, "
    "timestamp = excluded.timestamp WHERE placing IS NOT excluded.placing;";
// Writes only the score columns, which no trigger watches.
const char kUpdateScore[] = "UPDATE placings SET placing_score = ?, total_score = ? WHERE id = ?;";

struct PlacingEntry {
  int class_id;
  int contestant;
  int placing;
  std::optional<int> reasons;
};

void bind_entry(Statement& statement, const PlacingEntry& entry) {
  statement.bind_int(1, entry.class_id);
  statement.bind_int(2, entry.contestant);
  statement.bind_int(3, entry.placing);
  bind_optional_int(statement, 4, entry.reasons);
}

// Asked only when a write was refused for a number that names nothing.
ChangeContext placing_context(const PlacingEntry& entry) {
  return ChangeContext("", [entry]() -> const char* {
    Statement parts(kPartsThatExist);
    parts.bind_int(1, entry.class_id);
    parts.bind_int(2, entry.contestant);
    if (!parts.step()) return nullptr;
    if (parts.column_int(0) == 0) return refusal::kNoSuchClass;
    if (parts.column_int(1) == 0) return refusal::kNoSuchContestant;
    return nullptr;
  });
}

std::string insert_placing(const PlacingEntry& entry) {
  Statement insert(kInsertPlacing);
  bind_entry(insert, entry);
  return run_change(insert, placing_context(entry));
}

std::string correct_placing(int id, const PlacingEntry& entry) {
  Statement correct(kCorrectPlacing);
  bind_entry(correct, entry);
  correct.bind_int(5, id);
  return run_change(correct, placing_context(entry));
}

// Only an existing placing takes a reasons score, so matching no row is a
// refusal here, unlike the other updates.
std::string update_reasons(int class_id, int contestant, int reasons) {
  Statement update(kUpdateReasons);
  update.bind_int(1, reasons);
  update.bind_int(2, class_id);
  update.bind_int(3, contestant);
  std::string result = run_change(update);
  if (result.empty() && update.changes() == 0)
    return consistency_error(refusal::kNoPlacingForReasons);
  return result;
}

// Steps a phone's write: true when it completed, false when the file
// refused it. A file that cannot be written is raised.
bool step_card_write(Statement& statement) {
  try {
    statement.step();
    return true;
  } catch (const DatabaseFailure& failure) {
    if (failure.kind() == DatabaseFailure::Kind::kNotWritten) throw;
    return false;
  }
}

}  // namespace

std::pair<bool, bool> parts_exist(int class_id, int contestant) {
  Statement parts(kPartsThatExist);
  parts.bind_int(1, class_id);
  parts.bind_int(2, contestant);
  if (!parts.step()) return {false, false};
  return {parts.column_int(0) > 0, parts.column_int(1) > 0};
}

std::string save_placing(const std::string& argument) {
  namespace field = arg::save_placing;
  const Arguments saved = read_arguments(Command::save_placing, argument);
  const std::optional<int> key = saved[field::key];
  const std::optional<int> placing = saved[field::placing];
  const std::optional<int> reasons = saved[field::reasons];
  const int class_id = saved[field::class_id];
  const int contestant = saved[field::contestant];
  if (placing) {
    const PlacingEntry entry{class_id, contestant, *placing, reasons};
    return key ? correct_placing(*key, entry) : insert_placing(entry);
  }
  if (!key && reasons) return update_reasons(class_id, contestant, *reasons);
  return std::string();
}

std::string fetch_placings(const std::string&) {
  Statement listing(kListPlacings);
  return run_listing(listing, Command::fetch_placings);
}

std::string fetch_placing_counts(const std::string&) {
  Statement listing(kListPlacingCounts);
  return run_listing(listing, Command::fetch_placing_counts);
}

std::string delete_placing(const std::string& id) {
  return delete_entry(arg::delete_placing::id, kDeletePlacing, id, nullptr);
}

bool insert_card_placing(int class_id, int contestant, int placing) {
  Statement insert(kInsertCardPlacing);
  insert.bind_int(1, class_id);
  insert.bind_int(2, contestant);
  insert.bind_int(3, placing);
  return step_card_write(insert);
}

bool set_card_reasons(int class_id, int contestant, int reasons) {
  Statement update(kSetCardReasons);
  update.bind_int(1, reasons);
  update.bind_int(2, class_id);
  update.bind_int(3, contestant);
  return step_card_write(update) && update.changes() > 0;
}

void put_keyed_placing(int class_id, int contestant, int placing) {
  Statement put(kPutKeyedPlacing);
  put.bind_int(1, class_id);
  put.bind_int(2, contestant);
  put.bind_int(3, placing);
  put.step();
}

void store_placing_scores(const std::vector<PlacingScore>& scores) {
  Statement update(kUpdateScore);
  for (const PlacingScore& score : scores) {
    update.bind_int(1, score.placing_score);
    update.bind_int(2, score.total_score);
    update.bind_int(3, score.id);
    update.step();
    update.reset();
  }
}

std::string store_sheet_reasons(int class_id, const std::vector<SheetReasons>& scores) {
  Transaction transaction;
  try {
    if (!parts_exist(class_id, 0).first) return consistency_error(refusal::kNoSuchClass);
    std::vector<int> unplaced;
    std::vector<int> unknown;
    Statement update(kUpdateReasons);
    for (const SheetReasons& score : scores) {
      update.bind_int(1, score.reasons);
      update.bind_int(2, class_id);
      update.bind_int(3, score.contestant);
      update.step();
      if (update.changes() == 0) {
        const bool named = parts_exist(class_id, score.contestant).second;
        (named ? unplaced : unknown).push_back(score.contestant);
      }
      update.reset();
    }
    // Leaving without commit undoes the scores already set.
    if (!unplaced.empty() || !unknown.empty()) return sheet_refused(class_id, unplaced, unknown);
    transaction.commit();
    return std::string();
  } catch (const DatabaseFailure& failure) {
    return change_error(failure, ChangeContext());
  }
}
