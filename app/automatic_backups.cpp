#include "app/automatic_backups.h"

#include <ctime>
#include <memory>
#include <utility>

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

AutomaticBackups::AutomaticBackups(Clock::duration interval, std::function<Clock::time_point()> now,
                                   std::shared_ptr<CopyThread> copier)
    : schedule_(interval), now_(std::move(now)), copier_(std::move(copier)) {}

AutomaticBackups::~AutomaticBackups() { wait(); }

void AutomaticBackups::wait() { copier_->wait_idle(); }

// The last automatic copy failed: its changes count as not copied.
void AutomaticBackups::take_failure() {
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
    record_backup_outcome(source.file, outcome, true, when);
    if (outcome.rfind("ERROR:", 0) == 0) copy_failed_ = true;
  };
  if (on_this_thread) {
    copy();
    take_failure();
    return;
  }
  if (!copier_->post(copy)) schedule_.failed();
}

void AutomaticBackups::follow(const std::string& file) {
  if (file == file_) return;
  file_ = file;
  schedule_ = BackupSchedule(schedule_.interval());
}

void AutomaticBackups::on_idle() {
  take_failure();
  if (copier_->busy()) return;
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
  copier_->finish();
  take_failure();
  uint64_t changes = 0;
  std::string file;
  if (!read_contest(&changes, &file)) return;
  follow(file);
  if (!schedule_.has_changes(changes)) return;
  schedule_.began(changes, now_());
  copy_now(true);
}

std::shared_ptr<CopyThread> add_automatic_backups(CommandTable& table) {
  auto copier = std::make_shared<CopyThread>();
  auto backups = std::make_shared<AutomaticBackups>(kAutomaticBackupInterval, AutomaticBackups::Clock::now, copier);
  table.idle = [backups] { backups->on_idle(); };
  table.stopping = [backups] { backups->on_stop(); };
  return copier;
}

DeferredHandler copy_off_worker(BackupJob (*prepare)(const std::string& argument),
                                std::shared_ptr<CopyThread> copier) {
  return [prepare, copier](const std::string& argument, Answer answer) {
    BackupJob job = prepare(argument);
    if (!job.answer.empty()) return answer(job.answer);
    auto copy = [job = std::move(job), answer] {
      std::string outcome;
      try {
        outcome = make_backup(job);
      } catch (const std::exception&) {
        outcome = "ERROR:The backup could not be made.";
      }
      answer(outcome);
    };
    if (!copier->post(copy)) answer("ERROR:The backup could not be made.");
  };
}
