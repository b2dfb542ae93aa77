#include "cards/card_commands.h"

#include <optional>
#include <vector>

#include "commands/arguments.h"
#include "commands/field_kinds.h"
#include "store/card_log.h"
#include "store/database.h"
#include "store/judges_code.h"
#include "store/placings.h"

namespace {

const char kNamesSql[] =
    "SELECT (SELECT name FROM contestants WHERE number = ?) AS contestant, "
    "(SELECT name FROM classes WHERE id = ?) AS class;";
const char kNamesAndPlacingSql[] =
    "SELECT (SELECT name FROM contestants WHERE number = ?) AS contestant, "
    "(SELECT name FROM classes WHERE id = ?) AS class, "
    "(SELECT placing FROM placings WHERE contestant_no = ? AND class_id = ?) AS placing;";

// Why a stored placing, score or the lack of one refused a write. Read
// after the write was refused, so a write that is stored costs nothing more.
const char kWhyRefusedSql[] =
    "SELECT (SELECT COUNT(*) FROM contestants WHERE number = ?), "
    "(SELECT COUNT(*) FROM classes WHERE id = ?), "
    "(SELECT placing FROM placings WHERE contestant_no = ? AND class_id = ?), "
    "(SELECT reasons_score FROM placings WHERE contestant_no = ? AND class_id = ?);";

// A contestant or class number as it came, when it is one.
std::optional<int> number_in(const std::string& text) {
  if (kind_refusal(FieldKind::kNumber, text)) return std::nullopt;
  return std::stoi(text);
}

struct CardKey {
  int contestant;
  int class_id;
};

// A names look-up: its one row. The query always yields that row (a name it
// does not find is NULL), so having none means the file failed.
std::string run_lookup(Statement& statement, Command command) {
  std::string row;
  try {
    row = run_listing(statement, command);
  } catch (const DatabaseFailure&) {
    return kNoLookupRow;
  }
  // Even a row of empty names holds a separator, so "" means no row.
  return row.empty() ? kNoLookupRow : row;
}

}  // namespace

std::string fetch_card_names(const std::string& argument) {
  if (!contest_database().is_open()) return kNoContestForCards;
  namespace field = arg::fetch_card_names;
  const Arguments asked = read_arguments(Command::fetch_card_names, argument);
  Statement statement(kNamesSql);
  statement.bind_int(1, asked[field::contestant]);
  statement.bind_int(2, asked[field::class_id]);
  return run_lookup(statement, Command::fetch_card_names);
}

namespace {

// Records a Reasons Card request refused for its code, with the numbers it
// asked for; a log that cannot be written still refuses.
void log_code_refusal(const Arguments& asked) {
  namespace field = arg::fetch_card_names_and_placing;
  CardLogEntry entry{asked.text(field::address), "reasons", number_in(asked.text(field::contestant)),
                     number_in(asked.text(field::class_id)), "", false, kJudgesCodeSentence};
  try {
    add_card_log_entry(entry);
  } catch (const DatabaseFailure&) {
  }
}

}  // namespace

std::string fetch_card_names_and_placing(const std::string& argument) {
  if (!contest_database().is_open()) return kNoContestForCards;
  namespace field = arg::fetch_card_names_and_placing;
  // The code first: without it nothing else is looked at.
  const Arguments asked(Command::fetch_card_names_and_placing, argument);
  if (!is_judges_code(asked.text(field::code))) {
    log_code_refusal(asked);
    return kJudgesCodeRefused;
  }
  asked.check();
  const CardKey key{asked[field::contestant], asked[field::class_id]};
  Statement statement(kNamesAndPlacingSql);
  statement.bind_int(1, key.contestant);
  statement.bind_int(2, key.class_id);
  statement.bind_int(3, key.contestant);
  statement.bind_int(4, key.class_id);
  return run_lookup(statement, Command::fetch_card_names_and_placing);
}

namespace {

// What the file holds for a refused write's numbers.
struct StoredCard {
  bool contestant_exists = false;
  bool class_exists = false;
  std::optional<std::string> placing;
  bool has_reasons = false;
};

StoredCard read_stored_card(const CardKey& key) {
  Statement statement(kWhyRefusedSql);
  int values[] = {key.contestant, key.class_id, key.contestant, key.class_id, key.contestant,
                  key.class_id};
  for (int i = 0; i < 6; ++i) statement.bind_int(i + 1, values[i]);
  StoredCard card;
  if (!statement.step()) return card;
  card.contestant_exists = statement.column_int(0) > 0;
  card.class_exists = statement.column_int(1) > 0;
  if (!statement.column_is_null(2)) card.placing = statement.column_text(2);
  card.has_reasons = !statement.column_is_null(3);
  return card;
}

// A stored placing is named to the phone that stored it (its own first try,
// whose answer was lost), and to no other phone.
std::string placing_refusal(const CardKey& key, const StoredCard& card, const std::string& address) {
  const std::string& placing = *card.placing;
  if (is_logged_address(address_that_stored("placing", key.contestant, key.class_id), address))
    return std::string(kCardPlacingStoredYours) + placing + kCardPlacingStoredYoursEnd;
  return kCardPlacingStoredOther;
}

std::string why_placing_refused(const CardKey& key, const std::string& address) {
  StoredCard card = read_stored_card(key);
  if (!card.contestant_exists) return kCardNoSuchContestant;
  if (!card.class_exists) return kCardNoSuchClass;
  if (card.placing) return placing_refusal(key, card, address);
  return kCardNotStored;
}

std::string why_reasons_refused(const CardKey& key, const std::string&) {
  StoredCard card = read_stored_card(key);
  if (!card.contestant_exists) return kCardNoSuchContestant;
  if (!card.class_exists) return kCardNoSuchClass;
  if (!card.placing) return kCardNoPlacingYet;
  if (card.has_reasons) return kCardReasonsStored;
  return kCardNotStored;
}

const std::string& placing_text(const Arguments& write) {
  return write.text(arg::save_card_placing::placing);
}

const std::string& reasons_text(const Arguments& write) {
  return write.text(arg::save_card_reasons::reasons);
}

bool store_placing(const CardKey& key, const Arguments& write) {
  return insert_card_placing(key.class_id, key.contestant, write[arg::save_card_placing::placing]);
}

bool store_reasons(const CardKey& key, const Arguments& write) {
  return set_card_reasons(key.class_id, key.contestant, write[arg::save_card_reasons::reasons]);
}

using TextField = ArgumentField<FieldKind::kText, Presence::kRequired>;
using NumberField = ArgumentField<FieldKind::kNumber, Presence::kRequired>;

// One of the two card writes: its command and the fields a card sends for
// it (the value as it came), the judges' code it needs (none for a
// placing), its name in the log, how it is stored (true when stored, false
// when refused; a file that fails is raised) and why the file refused it.
struct CardWriteKind {
  Command command;
  TextField address;
  std::optional<TextField> code;
  NumberField contestant;
  NumberField class_id;
  const std::string& (*value_text)(const Arguments&);
  const char* log_name;
  bool (*store)(const CardKey&, const Arguments&);
  std::string (*why_refused)(const CardKey&, const std::string& address);
};
const CardWriteKind kPlacingWrite{Command::save_card_placing,
                                  arg::save_card_placing::address,
                                  std::nullopt,
                                  arg::save_card_placing::contestant,
                                  arg::save_card_placing::class_id,
                                  placing_text,
                                  "placing",
                                  store_placing,
                                  why_placing_refused};
const CardWriteKind kReasonsWrite{Command::save_card_reasons,
                                  arg::save_card_reasons::address,
                                  arg::save_card_reasons::code,
                                  arg::save_card_reasons::contestant,
                                  arg::save_card_reasons::class_id,
                                  reasons_text,
                                  "reasons",
                                  store_reasons,
                                  why_reasons_refused};

// The log entry for `write` as it came, refused until the store says
// otherwise.
CardLogEntry log_entry(const CardWriteKind& kind, const Arguments& write) {
  return CardLogEntry{write.text(kind.address),
                      kind.log_name,
                      number_in(write.text(kind.contestant)),
                      number_in(write.text(kind.class_id)),
                      kind.value_text(write),
                      false,
                      ""};
}

// Stores `argument` when it carries the code it needs and its fields are
// what a card sends: its log entry, with the outcome and why it was refused.
CardLogEntry store(const CardWriteKind& kind, const std::string& argument) {
  const Arguments write(kind.command, argument);
  CardLogEntry entry = log_entry(kind, write);
  if (kind.code && !is_judges_code(write.text(*kind.code))) {
    entry.reason = kJudgesCodeSentence;
    return entry;
  }
  try {
    write.check();
  } catch (const ArgumentRefused& refused) {
    entry.reason = refused.what();
    return entry;
  }
  const CardKey key{write[kind.contestant], write[kind.class_id]};
  entry.stored = kind.store(key, write);
  if (!entry.stored) entry.reason = kind.why_refused(key, entry.address);
  return entry;
}

// What the phone hears for a write: "true", the code refusal the card
// server turns into its 403, or "false" and why.
std::string answer_for(const CardLogEntry& entry) {
  if (entry.stored) return "true";
  if (entry.reason == kJudgesCodeSentence) return kJudgesCodeRefused;
  return std::string("false") + kFieldSeparator + entry.reason;
}

// Stores and logs every write in one transaction and answers each in order,
// so the answers, the placings and the log rows all agree: a log row that
// cannot be written undoes the writes and no phone hears "true" for them,
// and a refused write is never answered "true". When the transaction fails,
// nothing of it reached the file; each write of a group then runs again in
// a transaction of its own, so one that cannot be stored costs the others
// nothing.
std::vector<std::string> run_card_writes(const CardWriteKind& kind,
                                         const std::vector<std::string>& arguments) {
  std::vector<std::string> answers;
  try {
    Transaction transaction;
    for (const std::string& argument : arguments) {
      CardLogEntry entry = store(kind, argument);
      // Some failures make the engine undo the whole transaction: the
      // group's earlier writes are gone, and what followed would commit one
      // statement at a time.
      if (arguments.size() > 1 && !transaction.is_active())
        throw DatabaseFailure("The transaction was undone");
      add_card_log_entry(entry);
      answers.push_back(answer_for(entry));
    }
    transaction.commit();
    return answers;
  } catch (const DatabaseFailure&) {
    if (arguments.size() == 1) return {"false"};
  }
  answers.clear();
  for (const std::string& argument : arguments)
    answers.push_back(run_card_writes(kind, {argument}).front());
  return answers;
}

std::vector<std::string> run_card_writes_if_open(const CardWriteKind& kind,
                                                 const std::vector<std::string>& arguments) {
  if (!contest_database().is_open()) return std::vector<std::string>(arguments.size(), "false");
  return run_card_writes(kind, arguments);
}

}  // namespace

std::string save_card_placing(const std::string& argument) {
  return run_card_writes_if_open(kPlacingWrite, {argument}).front();
}

std::string save_card_reasons(const std::string& argument) {
  return run_card_writes_if_open(kReasonsWrite, {argument}).front();
}

std::vector<std::string> save_card_placing_batch(const std::vector<std::string>& arguments) {
  return run_card_writes_if_open(kPlacingWrite, arguments);
}

std::vector<std::string> save_card_reasons_batch(const std::vector<std::string>& arguments) {
  return run_card_writes_if_open(kReasonsWrite, arguments);
}
