#include "store/card_log.h"

#include "store/database.h"
#include "store/entries.h"

namespace {

const char kInsertEntry[] =
    "INSERT INTO card_log (time, address, kind, contestant, class_id, value, outcome, reason) "
    "VALUES (datetime('now', 'localtime'), ?, ?, ?, ?, ?, ?, ?);";
// Ids only grow, so the newest rows are the largest ids.
const char kDropOldest[] = "DELETE FROM card_log WHERE id <= (SELECT MAX(id) FROM card_log) - ?;";
const char kListEntries[] =
    "SELECT time, address, kind, contestant, class_id, value, outcome, reason FROM card_log "
    "ORDER BY id DESC;";
const char kLastStorer[] =
    "SELECT address FROM card_log WHERE kind = ? AND contestant = ? AND class_id = ? "
    "AND outcome = 'stored' ORDER BY id DESC LIMIT 1;";

// Printable ASCII only: the text reaches the page as a listing field, where
// a separator, a control character or a broken UTF-8 sequence would corrupt
// the reply.
std::string loggable(const std::string& text) {
  std::string out = text.substr(0, kCardLogTextLimit);
  for (char& c : out) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7e) c = '?';
  }
  return out;
}

}  // namespace

void add_card_log_entry(const CardLogEntry& entry) {
  Statement insert(kInsertEntry);
  insert.bind_text(1, loggable(entry.address));
  insert.bind_text(2, entry.kind);
  bind_optional_int(insert, 3, entry.contestant);
  bind_optional_int(insert, 4, entry.class_id);
  insert.bind_text(5, loggable(entry.value));
  insert.bind_text(6, entry.stored ? "stored" : "refused");
  insert.bind_text(7, entry.stored ? std::string() : entry.reason);
  insert.step();
  Statement trim(kDropOldest);
  trim.bind_int(1, kCardLogRowLimit);
  trim.step();
}

std::string address_that_stored(const char* kind, int contestant, int class_id) {
  Statement last(kLastStorer);
  last.bind_text(1, kind);
  last.bind_int(2, contestant);
  last.bind_int(3, class_id);
  return last.step() ? last.column_text(0) : std::string();
}

bool is_logged_address(const std::string& logged, const std::string& address) {
  return !logged.empty() && logged == loggable(address);
}

std::string fetch_card_log(const std::string&) {
  Statement list(kListEntries);
  return run_listing(list, Command::fetch_card_log);
}
