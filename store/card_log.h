// The card log: one row for every placing or reasons score a phone sent,
// stored or refused, so the organiser can see who wrote a card first and
// what was refused after it. The log lives in the contest file beside the
// contest's own tables, in a table of its own (made by the file's first
// migration, store/migrations.cpp).
#pragma once
#include <optional>
#include <string>

// One card write as the phone sent it. Contestant and class are empty when
// the phone's text was not a card number; address and value are kept as
// printable ASCII (anything else shows as '?') and cut to kCardLogTextLimit
// characters, so nothing a phone sends can grow a row or break the page.
struct CardLogEntry {
  std::string address;
  const char* kind;  // "placing" or "reasons"
  std::optional<int> contestant;
  std::optional<int> class_id;
  std::string value;
  bool stored;
  std::string reason;  // why it was refused, as the phone was told; "" when stored
};
constexpr size_t kCardLogTextLimit = 40;
// The log keeps the newest kCardLogRowLimit rows; each new row beyond that
// drops the oldest, so a flood of writes cannot fill the disk.
constexpr int kCardLogRowLimit = 20000;

// Adds the row, stamped datetime('now', 'localtime'). Raises DatabaseFailure
// when it cannot be written; the caller decides what that undoes.
void add_card_log_entry(const CardLogEntry& entry);

// The address of the phone whose `kind` write for `contestant` and
// `class_id` was stored last, as the log keeps it; "" when the log holds
// none (the organiser typed it, or its row was dropped). Raises
// DatabaseFailure when the log cannot be read.
std::string address_that_stored(const char* kind, int contestant, int class_id);
// True when `address` is the one the log would keep for it.
bool is_logged_address(const std::string& logged, const std::string& address);

// Command: argument ignored. Eight fields per row, newest first: time,
// address, kind, contestant, class, value, outcome ("stored" or "refused"),
// reason ("" when stored); "" for an empty log. Raises DatabaseNotOpen with
// no contest open.
std::string fetch_card_log(const std::string& ignored);
