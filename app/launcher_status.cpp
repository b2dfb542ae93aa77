#include "app/launcher_status.h"

#include <chrono>
#include <ctime>
#include <set>

#include "app/sentences.h"
#include "cards/wifi.h"
#include "commands/rows.h"
#include "store/card_log.h"
#include "store/contest.h"
#include "store/database.h"

const char kLauncherStatusReplyId[] = "launcher_status";

namespace {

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
  status.contest = contest_name.empty() ? kLauncherNoContest : kLauncherContest + contest_name;
  const std::vector<Row> lines = read_rows(Command::fetch_wifi_addresses, wifi);
  const bool found = lines.size() == 1;
  status.placing_card = found ? lines.front()["placing_line"] : kLauncherNoPlacingAddress;
  status.reasons_card = found ? lines.front()["reasons_line"] : kLauncherNoReasonsAddress;

  std::set<std::string> phones;
  // Every row is read (the log is kept short): a clock set back leaves newer
  // times below older ones.
  for (const Row& row : read_rows(Command::fetch_card_log, card_log))
    if (row["time"] >= cutoff) phones.insert(row["address"]);
  status.phones = kLauncherPhones + std::to_string(phones.size());
  return status;
}

std::string fetch_launcher_status(const std::string&) {
  std::string name, log;
  if (contest_database().is_open() && read_contest_name(&name)) log = fetch_card_log("");
  const LauncherStatus status =
      describe_launcher_status(name, fetch_wifi_addresses(""), log, minute_ago());
  Row row(Command::fetch_launcher_status);
  row["contest"] = status.contest;
  row["placing_card"] = status.placing_card;
  row["reasons_card"] = status.reasons_card;
  row["phones"] = status.phones;
  return row.text();
}

void add_launcher_status_command(CommandTable& table) {
  table.commands[command_name(Command::fetch_launcher_status)] = fetch_launcher_status;
}

LauncherStatus read_launcher_status(const std::string& fields) {
  bool whole = false;
  const std::vector<Row> rows = read_rows(Command::fetch_launcher_status, fields, &whole);
  if (!whole || rows.size() != 1) return describe_launcher_status("", "", "", "");
  const Row& row = rows.front();
  return {row["contest"], row["placing_card"], row["reasons_card"], row["phones"]};
}

void request_launcher_status(RequestQueue& queue) {
  push_request(queue, kLauncherStatusReplyId,
               std::string(command_name(Command::fetch_launcher_status)) + ":", false);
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
