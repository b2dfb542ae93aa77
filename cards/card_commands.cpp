#include "cards/card_commands.h"

#include <climits>
#include <optional>
#include <vector>

#include "store/card_log.h"
#include "store/database.h"
#include "store/judges_code.h"

namespace {

const char kNamesSql[] =
    "SELECT (SELECT name FROM contestants WHERE number = ?) AS contestant, "
    "(SELECT name FROM classes WHERE id = ?) AS class;";
const char kNamesAndPlacingSql[] =
    "SELECT (SELECT name FROM contestants WHERE number = ?) AS contestant, "
    "(SELECT name FROM classes WHERE id = ?) AS class, "
    "(SELECT placing FROM placings WHERE contestant_no = ? AND class_id = ?) AS placing;";
const char kInsertPlacingSql[] =
    "INSERT INTO placings (class_id, contestant_no, placing, timestamp) "
    "VALUES (?, ?, ?, datetime('now', 'localtime'));";
const char kSetReasonsSql[] =
    "UPDATE placings SET reasons_score = ?, timestamp = datetime('now', 'localtime') "
    "WHERE class_id = ? AND contestant_no = ? AND reasons_score IS NULL;";

// Why a stored placing, score or the lack of one refused a write. Read
// after the write was refused, so a write that is stored costs nothing more.
const char kWhyRefusedSql[] =
    "SELECT (SELECT COUNT(*) FROM contestants WHERE number = ?), "
    "(SELECT COUNT(*) FROM classes WHERE id = ?), "
    "(SELECT placing FROM placings WHERE contestant_no = ? AND class_id = ?), "
    "(SELECT reasons_score FROM placings WHERE contestant_no = ? AND class_id = ?);";

const char kNoContest[] = "ERROR:A contest is not open.";
const char kBadNumber[] = "ERROR:A number in this request is not valid.";

// Why a write was refused, as the phone shows it and the log keeps it.
const char kBadRequest[] = "A number in this request is not valid.";
const char kBadPlacing[] = "Not a valid placing.";
const char kBadReasons[] = "Not a valid reasons score.";
const char kNoSuchContestant[] = "There is no contestant with this number.";
const char kNoSuchClass[] = "There is no class with this number.";
const char kNoPlacingYet[] = "There is no placing yet for this contestant and class.";
const char kReasonsStored[] = "A reasons score is already stored for this contestant and class.";
const char kPlacingStoredOther[] =
    "A placing is already stored for this contestant and class. See the contest office if "
    "this is not yours.";
const char kPlacingStoredYours[] = "A placing is already stored for this class: ";
const char kPlacingStoredYoursEnd[] = ". See the contest office if this is not yours.";
// Refused although nothing the file holds explains it (a write raced past).
const char kNotStored[] = "The card could not be stored.";
const char kNoRow[] = "ERROR:Database problem. Restart the application if the problem persists.";

bool all_digits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Contestant and class numbers as the cards write them: digits without a
// leading zero, within 32 bits.
std::optional<int> card_number(const std::string& text) {
  if (!all_digits(text) || text[0] == '0' || text.size() > 10) return std::nullopt;
  long long value = std::stoll(text);
  if (value > INT_MAX) return std::nullopt;
  return static_cast<int>(value);
}

// "0" (no placing) or the digits 1 to 4, each once.
bool is_card_placing(const std::string& text) {
  if (text == "0") return true;
  if (text.size() != 4) return false;
  for (char digit : {'1', '2', '3', '4'})
    if (text.find(digit) == std::string::npos) return false;
  return true;
}

// 0 to 50 with no sign and no leading zero, as the Reasons Card accepts it.
bool is_card_reasons(const std::string& text) {
  if (!all_digits(text) || text.size() > 2 || (text.size() == 2 && text[0] == '0')) return false;
  return std::stoi(text) <= 50;
}

struct CardKey {
  int contestant;
  int class_id;
};

// Contestant and class from fields 0 and 1, when both are card numbers.
std::optional<CardKey> read_key(const std::vector<std::string>& fields) {
  if (fields.size() < 2) return std::nullopt;
  auto contestant = card_number(fields[0]);
  auto class_id = card_number(fields[1]);
  if (!contestant || !class_id) return std::nullopt;
  return CardKey{*contestant, *class_id};
}

// A card request as the card server passes it on: the phone's address, the
// judges' code for a Reasons Card request, then the fields the phone sent.
// The Placing Card's look-up has neither in front.
struct CardRequest {
  std::string address;
  std::string code;
  std::vector<std::string> fields;
};

CardRequest read_card_request(const std::string& argument, bool with_code) {
  CardRequest request;
  request.fields = split_fields(argument);
  std::vector<std::string*> fronts{&request.address};
  if (with_code) fronts.push_back(&request.code);
  for (std::string* front : fronts) {
    if (request.fields.empty()) break;
    *front = request.fields.front();
    request.fields.erase(request.fields.begin());
  }
  return request;
}

// The log entry for `request`, refused until the store says otherwise.
CardLogEntry log_entry(const CardRequest& request, const char* kind) {
  const auto& fields = request.fields;
  CardLogEntry entry{request.address, kind, std::nullopt, std::nullopt, "", false, ""};
  if (fields.size() > 0) entry.contestant = card_number(fields[0]);
  if (fields.size() > 1) entry.class_id = card_number(fields[1]);
  if (fields.size() > 2) entry.value = fields[2];
  return entry;
}

// A names look-up: its one row. The query always yields that row (a name it
// does not find is NULL), so having none means the file failed.
std::string run_lookup(Statement& statement) {
  std::string row;
  try {
    row = run_listing(statement);
  } catch (const DatabaseFailure&) {
    return kNoRow;
  }
  // Even a row of empty names holds a separator, so "" means no row.
  return row.empty() ? kNoRow : row;
}

}  // namespace

const char kJudgesCodeSentence[] = "Enter the judges' code from the contest office.";
const char kJudgesCodeRefused[] = "ERROR:Enter the judges' code from the contest office.";

std::string fetch_card_names(const std::string& fields) {
  if (!contest_database().is_open()) return kNoContest;
  auto key = read_key(split_fields(fields));
  if (!key) return kBadNumber;
  Statement statement(kNamesSql);
  statement.bind_int(1, key->contestant);
  statement.bind_int(2, key->class_id);
  return run_lookup(statement);
}

namespace {

// Records a Reasons Card request refused for its code, with the numbers it
// asked for; a log that cannot be written still refuses.
void log_code_refusal(const CardRequest& request) {
  CardLogEntry entry = log_entry(request, "reasons");
  entry.reason = kJudgesCodeSentence;
  try {
    add_card_log_entry(entry);
  } catch (const DatabaseFailure&) {
  }
}

}  // namespace

std::string fetch_card_names_and_placing(const std::string& argument) {
  if (!contest_database().is_open()) return kNoContest;
  CardRequest request = read_card_request(argument, true);
  if (!is_judges_code(request.code)) {
    log_code_refusal(request);
    return kJudgesCodeRefused;
  }
  auto key = read_key(request.fields);
  if (!key) return kBadNumber;
  Statement statement(kNamesAndPlacingSql);
  statement.bind_int(1, key->contestant);
  statement.bind_int(2, key->class_id);
  statement.bind_int(3, key->contestant);
  statement.bind_int(4, key->class_id);
  return run_lookup(statement);
}

namespace {

// Steps a card write: true when it completed, false when the database
// refused it (a second placing, an unknown number). A file that cannot be
// written is raised, so the caller gives up the whole write.
bool step_stored(Statement& statement) {
  try {
    statement.step();
    return true;
  } catch (const DatabaseFailure& failure) {
    if (failure.kind() == DatabaseFailure::Kind::kNotWritten) throw;
    return false;
  }
}

bool store_placing(const CardKey& key, const std::string& placing) {
  Statement statement(kInsertPlacingSql);
  statement.bind_int(1, key.class_id);
  statement.bind_int(2, key.contestant);
  statement.bind_int(3, std::stoi(placing));
  return step_stored(statement);
}

bool store_reasons(const CardKey& key, const std::string& reasons) {
  Statement statement(kSetReasonsSql);
  statement.bind_int(1, std::stoi(reasons));
  statement.bind_int(2, key.class_id);
  statement.bind_int(3, key.contestant);
  return step_stored(statement) && statement.changes() > 0;
}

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
    return std::string(kPlacingStoredYours) + placing + kPlacingStoredYoursEnd;
  return kPlacingStoredOther;
}

std::string why_placing_refused(const CardKey& key, const std::string& address) {
  StoredCard card = read_stored_card(key);
  if (!card.contestant_exists) return kNoSuchContestant;
  if (!card.class_exists) return kNoSuchClass;
  if (card.placing) return placing_refusal(key, card, address);
  return kNotStored;
}

std::string why_reasons_refused(const CardKey& key, const std::string&) {
  StoredCard card = read_stored_card(key);
  if (!card.contestant_exists) return kNoSuchContestant;
  if (!card.class_exists) return kNoSuchClass;
  if (!card.placing) return kNoPlacingYet;
  if (card.has_reasons) return kReasonsStored;
  return kNotStored;
}

// One of the two card writes: its name in the log, the values a card sends
// for it and the sentence for one that is not, whether it needs the judges'
// code, how it is stored (true when stored, false when refused; a file that
// fails is raised) and why the file refused it.
struct CardWriteKind {
  const char* log_name;
  bool (*valid_value)(const std::string&);
  const char* invalid_value;
  bool needs_code;
  bool (*store)(const CardKey&, const std::string&);
  std::string (*why_refused)(const CardKey&, const std::string& address);
};
const CardWriteKind kPlacingWrite{"placing",     is_card_placing, kBadPlacing, false,
                                  store_placing, why_placing_refused};
const CardWriteKind kReasonsWrite{"reasons",     is_card_reasons, kBadReasons, true,
                                  store_reasons, why_reasons_refused};

// Stores `argument` when it carries the code it needs and its fields are
// what a card sends: its log entry, with the outcome and why it was refused.
CardLogEntry store(const CardWriteKind& kind, const std::string& argument) {
  CardRequest write = read_card_request(argument, kind.needs_code);
  CardLogEntry entry = log_entry(write, kind.log_name);
  if (kind.needs_code && !is_judges_code(write.code)) {
    entry.reason = kJudgesCodeSentence;
    return entry;
  }
  auto key = read_key(write.fields);
  if (!key) {
    entry.reason = kBadRequest;
    return entry;
  }
  // A value left empty may arrive as no field at all.
  const std::string value = write.fields.size() > 2 ? write.fields[2] : std::string();
  if (!kind.valid_value(value)) {
    entry.reason = kind.invalid_value;
    return entry;
  }
  entry.stored = kind.store(*key, value);
  if (!entry.stored) entry.reason = kind.why_refused(*key, write.address);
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
