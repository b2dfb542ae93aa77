#include "app/automatic_backups.h"

#include <ctime>
#include <memory>

#include "app/sentences.h"
#include "store/backup.h"
#include "store/database.h"

namespace {

// Counts every row the connection has changed since it opened.
const char kTotalChanges[] = "SELECT total_changes();";

}  // namespace

bool BackupSchedule::is_due(uint64_t changes, Clock::time_point now) const {
  return has_changes(changes) && (!began_once_ || now - last_began_ >= interval_);
}

void BackupSchedule::began(uint64_t changes, Clock::time_point now) {
  copied_changes_ = changes;
  began_once_ = true;
  last_began_ = now;
}

AutomaticBackups::AutomaticBackups(Clock::duration interval, std::function<Clock::time_point()> now)
    : schedule_(interval), now_(std::move(now)) {}

AutomaticBackups::~AutomaticBackups() { wait(); }

void AutomaticBackups::wait() {
  if (copier_.joinable()) copier_.join();
  copying_ = false;
}

void AutomaticBackups::join_finished_copy() {
  if (copying_) return;
  if (copier_.joinable()) copier_.join();
  if (copy_failed_.exchange(false)) schedule_.failed();
}

bool AutomaticBackups::read_contest(uint64_t* changes, std::string* file) {
  try {
    if (!contest_database().is_open()) return false;
    *file = contest_database().file_path();
    Statement total(kTotalChanges);
    if (!total.step()) return false;
    *changes = static_cast<uint64_t>(total.column_int(0));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void AutomaticBackups::copy_now(bool on_this_thread) {
  BackupSource source;
  try {
    source = backup_source();
  } catch (const std::exception&) {
    schedule_.failed();
    return;
  }
  const std::time_t when = std::time(nullptr);
  auto copy = [this, source, when] {
    std::string outcome;
    try {
      outcome = write_own_backup(source, when);
    } catch (const std::exception&) {
      outcome = kAutomaticBackupFailed;
    }
    record_backup_outcome(outcome, true, when);
    if (outcome.rfind("ERROR:", 0) == 0) copy_failed_ = true;
    copying_ = false;
  };
  copying_ = true;
  if (on_this_thread) {
    copy();
    if (copy_failed_.exchange(false)) schedule_.failed();
    return;
  }
  try {
    copier_ = std::thread(copy);
  } catch (const std::exception&) {
    copying_ = false;
    schedule_.failed();
  }
}

void AutomaticBackups::follow(const std::string& file) {
  if (file == file_) return;
  file_ = file;
  schedule_ = BackupSchedule(schedule_.interval());
}

void AutomaticBackups::on_idle() {
  join_finished_copy();
  if (copying_) return;
  uint64_t changes = 0;
  std::string file;
  if (!read_contest(&changes, &file)) return;
  follow(file);
  const Clock::time_point now = now_();
  if (!schedule_.is_due(changes, now)) return;
  schedule_.began(changes, now);
  copy_now(false);
}

void AutomaticBackups::on_stop() {
  wait();
  if (copy_failed_.exchange(false)) schedule_.failed();
  uint64_t changes = 0;
  std::string file;
  if (!read_contest(&changes, &file)) return;
  follow(file);
  if (!schedule_.has_changes(changes)) return;
  schedule_.began(changes, now_());
  copy_now(true);
}

void add_automatic_backups(CommandTable& table) {
  auto backups = std::make_shared<AutomaticBackups>();
  table.idle = [backups] { backups->on_idle(); };
  table.stopping = [backups] { backups->on_stop(); };
}
