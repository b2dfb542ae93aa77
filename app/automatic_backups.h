// Copies of the open contest made off the worker. Automatic ones go into its
// own Backups folder: after changes, at most once every
// kAutomaticBackupInterval, and on closing; the worker asks when its queue is
// empty. The organiser's own (backup_contest, Back Up To…) are answered when
// they end. Every copy runs on one copying thread with its own connections,
// so the worker's writes go on meanwhile.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/bridge.h"
#include "app/copy_thread.h"
#include "store/backup.h"

constexpr std::chrono::minutes kAutomaticBackupInterval{5};

// When a copy is due: changes are told by a count that grows with each one
// (never by the wall clock), the interval by the steady clock.
class BackupSchedule {
 public:
  using Clock = std::chrono::steady_clock;
  explicit BackupSchedule(Clock::duration interval) : interval_(interval) {}
  // True when `changes` differs from what the last copy began with, and no
  // copy began in the last interval before `now`.
  bool is_due(uint64_t changes, Clock::time_point now) const;
  // True when `changes` differs from what the last copy began with.
  bool has_changes(uint64_t changes) const { return changes != copied_changes_; }
  void began(uint64_t changes, Clock::time_point now);
  Clock::duration interval() const { return interval_; }
  // The last copy failed: its changes count as not copied.
  void failed() { copied_changes_ = kNothingCopied; }

 private:
  static constexpr uint64_t kNothingCopied = UINT64_MAX;
  Clock::duration interval_;
  uint64_t copied_changes_ = 0;  // a contest just opened has nothing to copy
  bool began_once_ = false;
  Clock::time_point last_began_{};
};

class AutomaticBackups {
 public:
  using Clock = BackupSchedule::Clock;
  // Copies run on `copier`, which the organiser's copies may share.
  explicit AutomaticBackups(Clock::duration interval = kAutomaticBackupInterval,
                            std::function<Clock::time_point()> now = Clock::now,
                            std::shared_ptr<CopyThread> copier = std::make_shared<CopyThread>());
  ~AutomaticBackups();  // waits for a copy still running
  AutomaticBackups(const AutomaticBackups&) = delete;
  AutomaticBackups& operator=(const AutomaticBackups&) = delete;

  // Worker thread, queue empty. With a contest open, no copy running or
  // waiting and a copy due, starts one on the copying thread and returns at
  // once; otherwise costs one query. Never raises.
  void on_idle();
  // Worker thread, once, as it stops: drops the copies still waiting, waits
  // for a running one and ends the copying thread, then makes the closing
  // copy on this thread when anything changed since the last one began.
  // Never raises.
  void on_stop();
  // Waits until no copy runs or waits.
  void wait();

 private:
  // The open contest's count of changes and file; false with none open.
  bool read_contest(uint64_t* changes, std::string* file);
  void copy_now(bool on_this_thread);
  void take_failure();
  // A new schedule when `file` is not the contest the schedule is about.
  void follow(const std::string& file);

  BackupSchedule schedule_;
  std::function<Clock::time_point()> now_;
  std::string file_;  // the contest the schedule is about
  std::shared_ptr<CopyThread> copier_;
  std::atomic<bool> copy_failed_{false};
};

// Installs a shared AutomaticBackups as `table`'s idle and stopping hooks,
// and answers the copying thread, for the organiser's copies.
std::shared_ptr<CopyThread> add_automatic_backups(CommandTable& table);

// The organiser's copy as a deferred command: `prepare` reads, on the
// worker, what to copy (and may raise, as a command does); the copy is made
// on `copier` behind any copy there, and its path or sentence is the answer.
DeferredHandler copy_off_worker(BackupJob (*prepare)(const std::string& argument),
                                std::shared_ptr<CopyThread> copier);
