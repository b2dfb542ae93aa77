#include "app/launcher_status.h"

#include <chrono>
#include <ctime>
#include <set>

#include "cards/wifi.h"
#include "store/card_log.h"
#include "store/contest.h"
#include "store/database.h"
#include "store/field_list.h"

const char kLauncherStatusReplyId[] = "launcher_status";

namespace {

const char kCommand[] = "fetch_launcher_status";
const char kNoContest[] = "No contest is open.";
const char kNoAddressPlacing[] = "Placing Card: no network address was found.";
const char kNoAddressReasons[] = "Reasons Card: no network address was found.";
const char kPhonesPrefix[] = "Phones answered in the last minute: ";
const size_t kLogFields = 8;  // time, address, kind, contestant, class, value, outcome, reason

// The local time a minute ago, as SQLite's datetime('now', 'localtime') writes it.
std::string minute_ago() {
  std::time_t then = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() - std::chrono::minutes(1));
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", std::localtime(&then));
  return text;
}

}  // namespace

LauncherStatus describe_launcher_status(const std::string& contest_name, const std::string& wifi,
                                        const std::string& card_log, const std::string& cutoff) {
  LauncherStatus status;
  status.contest = contest_name.empty() ? kNoContest : "Contest: " + contest_name;
  std::vector<std::string> lines = split_fields(wifi);  // line, QR, line, QR
  status.placing_card = lines.size() >= 4 ? lines[0] : kNoAddressPlacing;
  status.reasons_card = lines.size() >= 4 ? lines[2] : kNoAddressReasons;

  // Every field kept: a row's reason, its last field, is mostly empty.
  std::vector<std::string> log = split_listing(card_log);
  std::set<std::string> phones;
  for (size_t row = 0; row + kLogFields <= log.size(); row += kLogFields) {
    // Every row is read (the log is kept short): a clock set back leaves
    // newer times below older ones.
    if (log[row] >= cutoff) phones.insert(log[row + 1]);
  }
  status.phones = kPhonesPrefix + std::to_string(phones.size());
  return status;
}

std::string fetch_launcher_status(const std::string&) {
  std::string name, log;
  if (contest_database().is_open() && read_contest_name(&name)) log = fetch_card_log("");
  LauncherStatus status = describe_launcher_status(name, fetch_wifi_addresses(""), log, minute_ago());
  return status.contest + kFieldSeparator + status.placing_card + kFieldSeparator + status.reasons_card +
         kFieldSeparator + status.phones;
}

void add_launcher_status_command(CommandTable& table) { table.commands[kCommand] = fetch_launcher_status; }

LauncherStatus read_launcher_status(const std::string& fields) {
  std::vector<std::string> lines = split_fields(fields);
  if (lines.size() != 4) return describe_launcher_status("", "", "", "");
  return {lines[0], lines[1], lines[2], lines[3]};
}

void request_launcher_status(RequestQueue& queue) {
  push_request(queue, kLauncherStatusReplyId, std::string(kCommand) + ":", false);
}

void LauncherStatusFeed::refresh() {
  bool idle = false;
  if (waiting_.compare_exchange_strong(idle, true)) request_launcher_status(queue_);
}

void LauncherStatusFeed::deliver_reply(std::string reply) {
  std::string prefix = std::string(kLauncherStatusReplyId) + ":";
  if (reply.compare(0, prefix.size(), prefix) != 0) {
    page_.deliver_reply(std::move(reply));
    return;
  }
  std::string fields = reply.substr(prefix.size());
  waiting_ = false;
  if (fields.compare(0, 6, "ERROR:") == 0) return;
  if (show_) show_(read_launcher_status(fields));
}
