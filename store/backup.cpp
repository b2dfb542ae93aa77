#include "store/backup.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <tuple>
#include <vector>

#include "commands/arguments.h"
#include "commands/rows.h"
#include "store/database.h"
#include "store/sentences.h"

namespace fs = std::filesystem;

const char kBackupsFolderName[] = "Backups";

namespace {

const char kContestName[] = "SELECT name FROM contest;";
const char kCopySynchronous[] = "PRAGMA synchronous = FULL;";
const char kCopySuffix[] = ".db";
const char kPartialSuffix[] = ".partial";
// The side files the engine may leave beside a copy it was cut off writing.
const char* const kSideFiles[] = {"-journal", "-wal", "-shm"};
// Long enough for the worker's commit to finish, short against a phone's wait.
const int kBusyTimeoutMs = 2000;

std::mutex g_naming_mutex;  // from choosing a free name to taking it
std::atomic<unsigned> g_partial_count{0};

// The temporary files this process is writing copies into, which no
// clearing of leftovers may touch.
std::mutex g_in_flight_mutex;
std::set<std::string> g_in_flight;

class InFlight {
 public:
  explicit InFlight(const fs::path& partial) : partial_(partial.u8string()) {
    std::lock_guard<std::mutex> lock(g_in_flight_mutex);
    g_in_flight.insert(partial_);
  }
  ~InFlight() {
    std::lock_guard<std::mutex> lock(g_in_flight_mutex);
    g_in_flight.erase(partial_);
  }
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;

 private:
  std::string partial_;
};

bool in_flight(const fs::path& partial) {
  std::lock_guard<std::mutex> lock(g_in_flight_mutex);
  return g_in_flight.count(partial.u8string()) > 0;
}

std::mutex g_status_mutex;
std::string g_last_contest;  // the contest file the last copy below is of
std::string g_last_made;
std::string g_last_path;
std::string g_automatic_problem;
BackupFolderChooser g_chooser;

std::string not_found(const fs::path& folder) { return backup_folder_not_found(folder.u8string()); }

std::string not_written(const fs::path& folder) { return backup_not_written(folder.u8string()); }

std::string local_time(std::time_t when, const char* format) {
  static std::mutex mutex;  // std::localtime shares one buffer
  std::lock_guard<std::mutex> lock(mutex);
  char text[32] = "";
  const std::tm* parts = std::localtime(&when);
  if (parts) std::strftime(text, sizeof text, format, parts);
  return text;
}

std::string file_name_part(const std::string& contest_name) {
  std::string part = contest_name;
  for (char& c : part)
    if (static_cast<unsigned char>(c) < 0x20 || std::string("/\\:*?\"<>|").find(c) != std::string::npos) c = '-';
  // Windows drops trailing dots and spaces from a name.
  while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.pop_back();
  return part.empty() ? "Contest" : part;
}

// Copies the whole file `from` into the new file `to` in one step, which
// reads one snapshot: writes that commit meanwhile are not in the copy.
bool copy_file_online(const std::string& from, const std::string& to) {
  sqlite3* source = nullptr;
  sqlite3* copy = nullptr;
  bool copied = false;
  if (sqlite3_open_v2(from.c_str(), &source, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_open_v2(to.c_str(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
      sqlite3_exec(copy, kCopySynchronous, nullptr, nullptr, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(source, kBusyTimeoutMs);
    sqlite3_busy_timeout(copy, kBusyTimeoutMs);
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, "main");
    if (backup) {
      const int stepped = sqlite3_backup_step(backup, -1);
      copied = sqlite3_backup_finish(backup) == SQLITE_OK && stepped == SQLITE_DONE;
    }
  }
  // Closing the copy last settles it into its one file; a failure there
  // leaves side files, which the caller removes.
  copied = sqlite3_close(copy) == SQLITE_OK && copied;
  sqlite3_close(source);
  return copied;
}

void remove_with_side_files(const fs::path& file) {
  std::error_code ignored;
  fs::remove(file, ignored);
  for (const char* side : kSideFiles) fs::remove(fs::u8path(file.u8string() + side), ignored);
}

bool something_at(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec)) || (ec && ec != std::errc::no_such_file_or_directory);
}

// The copy's place in time from its file name: its minute and number, or
// false when the name is not one of `prefix`'s copies.
bool copy_order(const std::string& name, const std::string& prefix,
                std::tuple<std::string, int>* order) {
  const std::string suffix = kCopySuffix;
  const size_t stamp_size = 15;  // "2026-12-11 1430"
  if (name.size() < prefix.size() + stamp_size + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  const std::string stamp = name.substr(prefix.size(), stamp_size);
  const std::string rest = name.substr(prefix.size() + stamp_size, name.size() - prefix.size() - stamp_size - suffix.size());
  for (size_t i = 0; i < stamp.size(); ++i) {
    const bool digit = stamp[i] >= '0' && stamp[i] <= '9';
    const char expected = i == 4 || i == 7 ? '-' : i == 10 ? ' ' : '0';
    if (expected == '0' ? !digit : stamp[i] != expected) return false;
  }
  int copy = 1;
  if (!rest.empty()) {
    if (rest.size() < 4 || rest.compare(0, 2, " (") != 0 || rest.back() != ')') return false;
    const std::string number = rest.substr(2, rest.size() - 3);
    if (number.size() > 6 || number.find_first_not_of("0123456789") != std::string::npos) return false;
    copy = std::stoi(number);
  }
  *order = {stamp, copy};
  return true;
}

// The newest copy of `contest_name` in the Backups folder beside
// `contest_file`, by the minute and number in its name: its minute as
// "2026-12-11 14:30" and its path. Both stay as they are when there is none.
void newest_own_copy(const std::string& contest_file, const std::string& contest_name, std::string* made,
                     std::string* path) {
  const std::string prefix = file_name_part(contest_name) + " ";
  std::tuple<std::string, int> newest;
  fs::path found;
  std::error_code ec;
  const fs::path folder = fs::u8path(contest_file).parent_path() / kBackupsFolderName;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::tuple<std::string, int> order;
    std::error_code kind;
    if (copy_order(it->path().filename().u8string(), prefix, &order) && it->is_regular_file(kind) &&
        (found.empty() || order > newest)) {
      newest = order;
      found = it->path();
    }
  }
  if (found.empty()) return;
  const std::string& stamp = std::get<0>(newest);  // "2026-12-11 1430"
  *made = stamp.substr(0, 13) + ":" + stamp.substr(13);
  *path = found.u8string();
}

}  // namespace

BackupSource backup_source() {
  BackupSource source;
  source.file = contest_database().file_path();
  Statement name(kContestName);
  if (name.step()) source.contest_name = name.column_text(0);
  return source;
}

std::string own_backup_folder(const std::string& contest_file) {
  return (fs::u8path(contest_file).parent_path() / kBackupsFolderName).u8string();
}

std::string backup_stamp(std::time_t when) { return local_time(when, "%Y-%m-%d %H%M"); }

std::string backup_file_name(const std::string& contest_name, const std::string& stamp, int copy) {
  std::string name = file_name_part(contest_name) + " " + stamp;
  if (copy > 1) name += " (" + std::to_string(copy) + ")";
  return name + kCopySuffix;
}

std::string write_backup(const BackupSource& source, const std::string& folder_text,
                         const std::string& stamp) {
  const fs::path folder = fs::u8path(folder_text);
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return not_found(folder);
  const fs::path partial =
      folder / ("." + backup_file_name(source.contest_name, stamp, 1) + "." +
                std::to_string(++g_partial_count) + kPartialSuffix);
  const InFlight writing(partial);
  if (something_at(partial) || !copy_file_online(source.file, partial.u8string()) ||
      check_integrity(partial.u8string()) != "ok") {
    remove_with_side_files(partial);
    return not_written(folder);
  }
  std::lock_guard<std::mutex> lock(g_naming_mutex);
  fs::path target;
  for (int copy = 1; target.empty() || something_at(target); ++copy)
    target = folder / fs::u8path(backup_file_name(source.contest_name, stamp, copy));
  fs::rename(partial, target, ec);
  if (ec) {
    remove_with_side_files(partial);
    return not_written(folder);
  }
  return target.u8string();
}

void remove_old_backups(const std::string& folder, const std::string& contest_name, size_t keep,
                        const std::string& spared) {
  const std::string prefix = file_name_part(contest_name) + " ";
  std::vector<std::pair<std::tuple<std::string, int>, fs::path>> copies;
  std::error_code ec;
  for (fs::directory_iterator it(fs::u8path(folder), ec), end; !ec && it != end; it.increment(ec)) {
    std::tuple<std::string, int> order;
    if (it->path() != fs::u8path(spared) && copy_order(it->path().filename().u8string(), prefix, &order))
      copies.emplace_back(order, it->path());
  }
  // The spared copy counts as one of those kept.
  const size_t others = spared.empty() ? keep : (keep > 0 ? keep - 1 : 0);
  if (copies.size() <= others) return;
  std::sort(copies.begin(), copies.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (size_t i = others; i < copies.size(); ++i) fs::remove(copies[i].second, ec);
}

void remove_leftover_copies(const std::string& folder, const std::string& contest_name) {
  const std::string prefix = "." + file_name_part(contest_name) + " ";
  const std::string suffix = kPartialSuffix;
  std::vector<fs::path> leftovers;
  std::error_code ec;
  for (fs::directory_iterator it(fs::u8path(folder), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().u8string();
    const size_t at = name.rfind(suffix);
    if (name.compare(0, prefix.size(), prefix) != 0 || at == std::string::npos) continue;
    // The temporary file itself, or a side file named after it.
    const std::string rest = name.substr(at + suffix.size());
    const bool side = std::any_of(std::begin(kSideFiles), std::end(kSideFiles),
                                  [&](const char* s) { return rest == s; });
    if (!rest.empty() && !side) continue;
    const fs::path partial = it->path().parent_path() / fs::u8path(name.substr(0, at + suffix.size()));
    if (!in_flight(partial)) leftovers.push_back(it->path());
  }
  for (const fs::path& leftover : leftovers) fs::remove(leftover, ec);
}

std::string write_own_backup(const BackupSource& source, std::time_t when) {
  const std::string folder = own_backup_folder(source.file);
  std::error_code ec;
  fs::create_directory(fs::u8path(folder), ec);
  if (ec) return not_written(fs::u8path(folder));
  remove_leftover_copies(folder, source.contest_name);
  std::string outcome = write_backup(source, folder, backup_stamp(when));
  if (outcome.rfind("ERROR:", 0) != 0) remove_old_backups(folder, source.contest_name, kKeptBackups, outcome);
  return outcome;
}

void record_backup_outcome(const std::string& contest_file, const std::string& outcome, bool automatic,
                           std::time_t when) {
  std::lock_guard<std::mutex> lock(g_status_mutex);
  const bool failed = outcome.rfind("ERROR:", 0) == 0;
  if (automatic) g_automatic_problem = failed ? outcome.substr(6) : std::string();
  if (failed) return;
  g_last_contest = contest_file;
  g_last_made = local_time(when, "%Y-%m-%d %H:%M");
  g_last_path = outcome;
}

namespace {

// The copy to make into `folder`: a full path, or "" for the contest's own
// Backups folder.
BackupJob prepare_backup_to(const std::string& folder) {
  BackupJob job;
  job.source = backup_source();
  job.folder = folder;
  job.when = std::time(nullptr);
  if (!folder.empty() && !fs::u8path(folder).is_absolute()) job.answer = kBackupFolderNotFull;
  return job;
}

}  // namespace

BackupJob prepare_backup_contest(const std::string& argument) {
  return prepare_backup_to(read_arguments(Command::backup_contest, argument)[arg::backup_contest::folder]);
}

std::string make_backup(const BackupJob& job) {
  if (!job.answer.empty()) return job.answer;
  const std::string outcome = job.folder.empty()
                                  ? write_own_backup(job.source, job.when)
                                  : write_backup(job.source, job.folder, backup_stamp(job.when));
  record_backup_outcome(job.source.file, outcome, false, job.when);
  return outcome;
}

std::string backup_contest(const std::string& argument) { return make_backup(prepare_backup_contest(argument)); }

std::string fetch_backup_status(const std::string&) {
  const std::string contest = contest_database().is_open() ? contest_database().file_path() : std::string();
  Row status(Command::fetch_backup_status);
  {
    std::lock_guard<std::mutex> lock(g_status_mutex);
    status["problem"] = g_automatic_problem;
    if (!contest.empty() && contest == g_last_contest) {
      status["made"] = g_last_made;
      status["path"] = g_last_path;
    }
  }
  if (!contest.empty() && status["made"].empty()) {
    Statement name(kContestName);
    std::string made, path;
    if (name.step()) newest_own_copy(contest, name.column_text(0), &made, &path);
    status["made"] = made;
    status["path"] = path;
  }
  return status.text();
}

void set_backup_folder_chooser(BackupFolderChooser chooser) { g_chooser = std::move(chooser); }

BackupJob prepare_backup_to_chosen_folder(const std::string&) {
  const std::string start = fs::u8path(contest_database().file_path()).parent_path().u8string();
  BackupJob job;
  if (!g_chooser) {
    job.answer = kNoFolderChooser;
    return job;
  }
  const std::string folder = g_chooser(start);
  if (folder.empty()) {
    job.answer = "None";
    return job;
  }
  // The time the organiser spent choosing is not the command's.
  contest_database().restart_deadline();
  return prepare_backup_to(folder);
}

std::string backup_contest_to_chosen_folder(const std::string& ignored) {
  return make_backup(prepare_backup_to_chosen_folder(ignored));
}
