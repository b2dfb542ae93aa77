// Automatic copies of the open contest into its own Backups folder: after
// changes, at most once every kAutomaticBackupInterval, and on closing. The
// worker asks when its queue is empty; the copy itself runs on a thread of
// its own with its own connection, so the worker's writes go on meanwhile.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "app/bridge.h"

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
  explicit AutomaticBackups(Clock::duration interval = kAutomaticBackupInterval,
                            std::function<Clock::time_point()> now = Clock::now);
  ~AutomaticBackups();  // waits for a copy still running
  AutomaticBackups(const AutomaticBackups&) = delete;
  AutomaticBackups& operator=(const AutomaticBackups&) = delete;

  // Worker thread, queue empty. With a contest open and a copy due, starts
  // one on the copying thread and returns at once; otherwise costs one
  // query. Never raises.
  void on_idle();
  // Worker thread, once, as it stops: waits for a running copy, then makes
  // the closing copy on this thread when anything changed since the last
  // one began. Never raises.
  void on_stop();
  // Waits until no copy runs.
  void wait();

 private:
  // The open contest's count of changes and file; false with none open.
  bool read_contest(uint64_t* changes, std::string* file);
  void copy_now(bool on_this_thread);
  void join_finished_copy();
  // A new schedule when `file` is not the contest the schedule is about.
  void follow(const std::string& file);

  BackupSchedule schedule_;
  std::function<Clock::time_point()> now_;
  std::string file_;  // the contest the schedule is about
  std::thread copier_;
  std::atomic<bool> copying_{false};
  std::atomic<bool> copy_failed_{false};
};

// Installs a shared AutomaticBackups as `table`'s idle and stopping hooks.
void add_automatic_backups(CommandTable& table);
