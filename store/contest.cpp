#include "store/contest.h"

#include <filesystem>
#include <system_error>

#include "commands/arguments.h"
#include "store/database.h"
#include "store/judges_code.h"
#include "store/migrations.h"
#include "store/schema.h"
#include "store/schema_check.h"
#include "store/sentences.h"

namespace fs = std::filesystem;

namespace {

ContestPlatform g_platform;

const char kInsertContest[] =
    "INSERT INTO contest (name, scored_at) VALUES (?, '2020-01-01 00:00:00');";
const char kForeignKeysOn[] = "PRAGMA foreign_keys = ON;";
// FULL: in WAL mode every commit is synced before it returns, so an answer
// of success survives a power cut (NORMAL may lose the last commits).
const char kSynchronousFull[] = "PRAGMA synchronous = FULL;";
const char kContestName[] = "SELECT name FROM contest;";
const int kBusyTimeoutMs = 5000;

bool something_exists(const fs::path& path) {
  std::error_code ec;
  fs::file_status status = fs::symlink_status(path, ec);
  if (ec && status.type() != fs::file_type::not_found)
    throw fs::filesystem_error("cannot check contest folder", path, ec);
  return fs::exists(status);
}

// Steps one pragma statement; false when it does not complete.
bool set_pragma(const char* sql) {
  Statement pragma(sql);
  try {
    return !pragma.step();
  } catch (const DatabaseFailure&) {
    return false;
  }
}

}  // namespace

bool read_contest_name(std::string* name) {
  Statement statement(kContestName);
  try {
    if (!statement.step()) return false;
  } catch (const DatabaseFailure&) {
    return false;
  }
  *name = statement.column_text(0);
  // A name from a file written before names were checked shows its
  // control characters as spaces, as every listing does.
  for (char& c : *name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return true;
}

namespace {

// Everything here before the migration only reads: a file refused is left
// exactly as it was.
std::string finish_open() {
  ContestDatabase& database = contest_database();
  int version = 0;
  switch (check_file_layout(database, &version)) {
    case FileLayout::kNewer:
      return kNewerVersion;
    case FileLayout::kUnknown:
      return kUnknownLayout;
    case FileLayout::kKnown:
      break;
  }
  // A file the organiser cannot write would open, then refuse every save.
  if (database.is_read_only()) return kCannotWriteContest;
  if (!set_pragma(kForeignKeysOn) || !set_pragma(kSynchronousFull))
    return kPragmaNotSet;
  if (!database.set_busy_timeout(kBusyTimeoutMs))
    return kBusyTimeoutNotSet;
  std::string name;
  if (!read_contest_name(&name)) return kContestNameUnread;
  if (version < kSchemaVersion) migrate(database, version);
  // Files from before the judges' code get one now.
  ensure_judges_code();
  return name;
}

// The new file's journal mode, layout and version, and the connection's
// settings; false when any of them fails.
bool make_layout() {
  ContestDatabase& database = contest_database();
  if (!database.execute_script(kNewFilePragmas)) return false;
  try {
    create_layout(database);
    ensure_judges_code();
  } catch (const DatabaseFailure&) {
    return false;
  }
  return set_pragma(kForeignKeysOn) && set_pragma(kSynchronousFull) &&
         database.set_busy_timeout(kBusyTimeoutMs);
}

}  // namespace

void set_contest_platform(ContestPlatform platform) { g_platform = std::move(platform); }

std::string create_contest(const std::string& argument) {
  // One folder on the desktop: the name never leaves it.
  const std::string name =
      read_arguments(Command::create_contest, argument)[arg::create_contest::name];
  std::string desktop = g_platform.desktop_folder ? g_platform.desktop_folder() : std::string();
  // Names and folders are UTF-8 on every platform (u8path, u8string).
  fs::path folder = fs::u8path(desktop) / fs::u8path(name);
  if (something_exists(folder)) return kContestExists;
  fs::create_directories(folder);
  if (!open_database((folder / "contest.db").u8string())) return kCannotOpenDatabase;
  if (!make_layout()) {
    close_database();
    return kCannotInitializeDatabase;
  }
  Statement insert(kInsertContest);
  insert.bind_text(1, name);
  if (!run_change(insert).empty()) {
    close_database();
    return kCannotInitializeContest;
  }
  return std::string();
}

std::string open_contest(const std::string&) {
  // Before the dialog: the organiser should not pick a file only to hear it
  // cannot be opened.
  if (contest_database().is_open()) return kOneContestAtATime;
  std::string desktop = g_platform.desktop_folder ? g_platform.desktop_folder() : std::string();
  std::string path = g_platform.choose_contest_file ? g_platform.choose_contest_file(desktop) : "";
  if (path.empty()) return "None";
  // The time the organiser spent choosing is not the command's.
  contest_database().restart_deadline();
  // Opening creates missing files; a contest is never created from here.
  std::error_code ec;
  if (!fs::is_regular_file(fs::u8path(path), ec) || !open_database(path)) return kCannotOpenDatabase;
  std::string result;
  try {
    result = finish_open();
  } catch (const DatabaseFailure& failure) {
    result = failure.kind() == DatabaseFailure::Kind::kNotWritten ? kCannotWriteContest : kNotAContest;
  } catch (...) {
    close_database();  // interrupted: nothing of the file stays open
    throw;
  }
  // A file that is not a usable contest must not stay open: the organiser
  // would otherwise have to restart before opening the right one.
  if (result.rfind("ERROR:", 0) == 0) close_database();
  return result;
}
