// Copies of the open contest file. Each is made with the engine's online
// backup on connections of its own, so the worker's writes go on meanwhile;
// it is written under a temporary name, synced and checked before it gets
// its own name, so a copy that exists is whole. Copies go into the
// contest's own Backups folder (the newest kKeptBackups are kept) or into a
// folder the organiser picks, such as a USB stick.
#pragma once
#include <cstddef>
#include <ctime>
#include <functional>
#include <string>

extern const char kBackupsFolderName[];  // "Backups", beside the contest file
constexpr size_t kKeptBackups = 20;

// What a copy needs to know of the open contest; read on the worker.
struct BackupSource {
  std::string file;          // the contest file's full path (UTF-8)
  std::string contest_name;  // as stored in the file
};

// The open contest's file and name. Raises DatabaseNotOpen, or
// DatabaseFailure when the name cannot be read.
BackupSource backup_source();

// <folder of `contest_file`>/Backups.
std::string own_backup_folder(const std::string& contest_file);

// A copy's stamp for the local time `when`: "2026-12-11 1430".
std::string backup_stamp(std::time_t when);

// The file name of the `copy`-th copy (from 1) of `contest_name` made in the
// minute `stamp`: "County Fair 2026 2026-12-11 1430.db", then
// "County Fair 2026 2026-12-11 1430 (2).db". Characters that no file name
// may hold on either platform become "-"; an empty name becomes "Contest".
std::string backup_file_name(const std::string& contest_name, const std::string& stamp, int copy);

// Copies `source` into the existing folder `folder` under the first free
// name for `stamp`; never replaces a file. Answers the copy's full path, or
// an "ERROR:" sentence naming the folder that could not be found or
// written; then no file of the attempt is left behind. Any thread; copies
// made at the same time each get a name of their own.
std::string write_backup(const BackupSource& source, const std::string& folder,
                         const std::string& stamp);

// Removes from `folder` the copies of `contest_name` (files named as
// backup_file_name names them) beyond the newest `keep`, by the minute and
// number in their names, but never `spared`. Other files stay. A file that
// cannot be removed is left for the next time.
void remove_old_backups(const std::string& folder, const std::string& contest_name, size_t keep,
                        const std::string& spared);

// Removes from `folder` the temporary files (and their side files) that
// copies of `contest_name` left when they were cut off midway, by a power
// cut or an ended process; never one this process is still writing. Other
// files stay; one that cannot be removed is left for the next time.
void remove_leftover_copies(const std::string& folder, const std::string& contest_name);

// Copies `source` into its contest's own Backups folder (made when
// missing) at `when`, after clearing the leftovers of copies cut off
// there, then keeps only the newest kKeptBackups there. Answers as
// write_backup.
std::string write_own_backup(const BackupSource& source, std::time_t when);

// Remembers a copy's outcome (a path, or an "ERROR:" text) of the contest
// file `contest_file` for fetch_backup_status. Any thread.
void record_backup_outcome(const std::string& contest_file, const std::string& outcome, bool automatic,
                           std::time_t when);

// One copy the organiser asked for, read on the worker and made on any
// thread, so that the worker need not wait for a slow disk.
struct BackupJob {
  BackupSource source;
  std::string folder;  // a full path, or "" for the contest's own Backups folder
  std::time_t when = 0;
  std::string answer;  // when set, the command's answer without any copy
};

// Worker: the copy backup_contest(folder) makes (a relative folder is
// refused in `answer`). Raises DatabaseNotOpen with no contest open.
BackupJob prepare_backup_contest(const std::string& folder);

// Any thread: makes the copy (unless the answer is known already), records
// its outcome, and answers as backup_contest.
std::string make_backup(const BackupJob& job);

// Command: the argument is a folder's full path, or "" for the contest's own
// Backups folder. Copies the open contest there, now, and answers the copy's
// full path or an "ERROR:" sentence naming the folder (one that does not
// exist is not made, except the contest's own). Both halves above on the
// calling thread. Raises DatabaseNotOpen with no contest open.
std::string backup_contest(const std::string& folder);

// Command, argument ignored. Answers three fields: when the open contest's
// last copy was made ("2026-12-11 14:30", "" when none is known), its path,
// and the sentence of the last automatic copy when that one failed ("" when
// it did not). The last copy is this session's, or else the newest in the
// contest's Backups folder by the minute and number in its name; "" "" with
// no contest open.
std::string fetch_backup_status(const std::string& ignored);

// Asks the organiser for a folder, starting in `start`; "" when cancelled.
using BackupFolderChooser = std::function<std::string(const std::string& start)>;
// Installed once at start-up, before the worker runs, by a front end whose
// chooser may run on the worker.
void set_backup_folder_chooser(BackupFolderChooser chooser);

// Worker: asks for a folder (the chooser may run for as long as the
// organiser takes) and answers the copy to make there; `answer` is "None"
// when the organiser cancels, and an "ERROR:" sentence when this front end
// has no chooser. Raises DatabaseNotOpen.
BackupJob prepare_backup_to_chosen_folder(const std::string& ignored);

// Command, argument ignored: both halves of the above on the calling thread.
std::string backup_contest_to_chosen_folder(const std::string& ignored);
