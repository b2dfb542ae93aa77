// The one connection to the open contest file, and the thin layer every
// command uses: statements, a transaction guard, argument fields and the two
// shapes of a command (a change and a listing).
//
// Callers never see the engine's result codes: a statement says "row" or
// "done", and every failure is raised as a DatabaseFailure whose kind tells
// a file that could not be written from a change that was refused. Only the
// edges (the worker, the commands' answers) turn errors into sentences.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "commands/commands.h"
#include "commands/field_list.h"
#include "store/refusals.h"

struct sqlite3;
struct sqlite3_stmt;

// Raised by any database use while no contest is open.
struct DatabaseNotOpen : std::runtime_error {
  DatabaseNotOpen() : std::runtime_error("Database not initialized") {}
};

// Raised when a statement cannot be prepared or stepped, or a transaction
// cannot begin or commit.
class DatabaseFailure : public std::runtime_error {
 public:
  enum class Kind {
    kNotWritten,  // the file system failed: disk full, read-only file or folder, I/O error
    kRefused,     // the change was refused: a constraint, a trigger's abort, a lock not had in time
    kFailed,      // anything else, such as SQL that does not prepare on this file
  };
  explicit DatabaseFailure(const std::string& what, Kind kind = Kind::kFailed,
                           std::string engine_message = std::string())
      : std::runtime_error(what), kind_(kind), engine_message_(std::move(engine_message)) {}
  Kind kind() const { return kind_; }
  // The engine's own message for a failed step ("UNIQUE constraint failed:
  // contestants.name", a trigger's text), "" for other failures.
  const std::string& engine_message() const { return engine_message_; }

 private:
  Kind kind_;
  std::string engine_message_;
};

// Raised by any database use that ran past its command's deadline, or was
// stopped because the application is closing (see CommandDeadline). What the
// interrupted statement had changed is undone, with its whole transaction.
struct CommandInterrupted : std::runtime_error {
  CommandInterrupted() : std::runtime_error("Command interrupted") {}
};

// A connection to one contest file; closed when it goes. The process shares
// one (contest_database()); tests and checks may hold their own.
//
// The connection keeps the statements it has prepared, by their SQL text,
// and hands them out again, reset and unbound, so a command that runs often
// (a card write) does not parse its SQL every time. It keeps at most
// kStatementCacheSize of them, dropping the one used longest ago, and
// finalizes them all when it closes.
class ContestDatabase {
 public:
  ContestDatabase() = default;
  ~ContestDatabase() { close(); }
  ContestDatabase(const ContestDatabase&) = delete;
  ContestDatabase& operator=(const ContestDatabase&) = delete;

  // Opens `path` (UTF-8) read-write, creating the file. False, and the open
  // connection untouched, when one is already open; false and still closed
  // when the open fails. Nothing is read or written yet. The connection is
  // defensive (SQLITE_DBCONFIG_DEFENSIVE, trusted_schema OFF: what a file's
  // schema holds never runs functions or writes the schema itself) and obeys
  // the deadline and stop below.
  bool open(const std::string& path);
  void close();  // Does nothing when not open.
  bool is_open() const { return db_ != nullptr; }
  // Runs a multi-statement script; false on any failure. Raises
  // DatabaseNotOpen.
  bool execute_script(const char* sql);
  // True when the engine opened the file read-only (the file or its folder
  // cannot be written). Raises DatabaseNotOpen.
  bool is_read_only() const;
  // How long a statement waits for a lock before it fails (0..INT_MAX ms);
  // the wait also ends at the deadline or a stop. False when it cannot be
  // set. Raises DatabaseNotOpen.
  bool set_busy_timeout(int milliseconds);
  int busy_timeout() const { return busy_timeout_ms_; }
  // From now until clear_deadline, a statement still running `limit` from
  // now is interrupted and raises CommandInterrupted. restart_deadline gives
  // an armed deadline its whole `limit` again from now, for a command that
  // waited on the organiser (a file dialog). Any thread may call these.
  void arm_deadline(std::chrono::milliseconds limit);
  void restart_deadline();
  void clear_deadline();
  // Interrupts whatever runs now and every statement after it, for good:
  // for closing the application while a command may be stuck. Any thread.
  void stop_all_commands();
  // The open file's full path (UTF-8), as the engine holds it: where the
  // contest folder is, whatever the file's tables say. Raises
  // DatabaseNotOpen.
  std::string file_path() const;
  // How many prepared statements the connection keeps for use again.
  size_t cached_statement_count() const;

  static constexpr size_t kStatementCacheSize = 64;

 private:
  friend class Statement;
  friend class Transaction;
  struct CachedStatement {
    sqlite3_stmt* statement;
    uint64_t last_used;
  };
  sqlite3* handle() const;  // raises DatabaseNotOpen when not open
  // A kept statement for `sql`, now the caller's; nullptr when none is kept
  // (never prepared, or in use by another Statement).
  sqlite3_stmt* take_statement(const std::string& sql);
  // Keeps `statement` (already reset) for `sql` when it was prepared on the
  // connection that is open now (`generation`); finalizes it otherwise.
  void give_back_statement(const std::string& sql, sqlite3_stmt* statement, uint64_t generation);
  void finalize_cached_statements();
  // True when the running statement must stop (deadline passed or stopped).
  bool must_stop() const;
  static int on_progress(void* database);
  static int on_busy(void* database, int attempts);

  sqlite3* db_ = nullptr;
  // Steady-clock nanoseconds since its epoch; 0 for no deadline.
  std::atomic<int64_t> deadline_ns_{0};
  std::atomic<int64_t> deadline_limit_ns_{0};
  std::atomic<bool> stopped_{false};
  int busy_timeout_ms_ = 0;
  // Counts opens, so a statement that outlived its connection is never
  // kept for the next one.
  uint64_t generation_ = 0;
  uint64_t uses_ = 0;
  mutable std::mutex cache_mutex_;  // tests may read the file from a second thread
  std::unordered_map<std::string, CachedStatement> cache_;
};

// Arms the deadline of `database` for one command, `limit` from now, and
// clears it when it goes. Deadlines do not nest: the inner one wins and its
// end clears the deadline.
class CommandDeadline {
 public:
  CommandDeadline(ContestDatabase& database, std::chrono::milliseconds limit);
  ~CommandDeadline();
  CommandDeadline(const CommandDeadline&) = delete;
  CommandDeadline& operator=(const CommandDeadline&) = delete;

 private:
  ContestDatabase& database_;
};

ContestDatabase& contest_database();
bool open_database(const std::string& path);
void close_database();

// PRAGMA integrity_check of the file at `path`, on a connection of its own:
// "ok" for a sound file, the first complaint otherwise, and "could not check"
// when the file is missing or will not open.
std::string check_integrity(const std::string& path);

// One prepared statement, handed back to its connection's cache (reset and
// unbound) when it goes out of scope. Move-only. Two Statements of the same
// SQL may be alive at once: each has its own prepared statement. It may
// outlive its connection's close, but not the ContestDatabase object.
class Statement {
 public:
  // On the process's connection, or on `database`. Raises DatabaseNotOpen,
  // or DatabaseFailure "Failed to prepare statement: ...".
  explicit Statement(const char* sql);
  Statement(ContestDatabase& database, const char* sql);
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Parameters count from 1; an unbound parameter is NULL.
  void bind_int(int index, int value);
  void bind_text(int index, const std::string& value);
  void bind_null(int index);
  // True when a row is ready, false when the statement completed. Raises
  // DatabaseFailure (kNotWritten or kRefused) when it fails, and
  // CommandInterrupted when it was interrupted; the failed change is undone
  // and the statement is rewound.
  bool step();
  // Columns count from 0; NULL reads as "" and 0.
  int column_count() const;
  std::string column_text(int column) const;
  int column_int(int column) const;
  bool column_is_null(int column) const;
  // Rewinds and sets every parameter back to NULL.
  void reset();
  // Rows changed by the last step that completed.
  int changes() const { return changes_; }

 private:
  void prepare(ContestDatabase& database, const char* sql);
  void release();
  ContestDatabase* database_ = nullptr;
  std::string sql_;
  uint64_t generation_ = 0;
  sqlite3_stmt* stmt_ = nullptr;
  int changes_ = 0;
};

// BEGIN on construction (DatabaseFailure "Failed to begin transaction" when
// it cannot), ROLLBACK on leaving scope unless commit() ran first.
class Transaction {
 public:
  Transaction();
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  // Makes every change since BEGIN permanent. When COMMIT fails (disk full,
  // I/O error, a lock not had in time) rolls back, so the connection is
  // ready for the next command, and raises DatabaseFailure kNotWritten:
  // none of the changes reached the file.
  void commit();
  // False once the engine has undone the whole transaction by itself (some
  // failures do); changes made after that would each commit on their own.
  bool is_active() const;

 private:
  bool finished_ = false;
};

// The answer for `failure` of a change about `context` (store/sentences.h):
// kWriteError when the file could not be written; otherwise
// kConsistencyError, with the rule that refused it when refusal_reason
// knows it.
std::string change_error(const DatabaseFailure& failure, const ChangeContext& context);

// Steps a bound change once: "" when it completed, else change_error.
std::string run_change(Statement& statement, const ChangeContext& context = ChangeContext());
// Steps a listing of `command` to its end: every column the query names, of
// every row, as one flat FieldList (NULL as an empty field); "" for no rows.
// A control character in a stored text (below U+0020, or U+007F; a file
// written before names were checked may hold one) is shown as a space, so
// that no field can split or shift the listing. Raises DatabaseFailure when
// a step fails, rather than passing off the rows read so far as the whole
// listing, and when the query's columns are not the fields the command
// declares for a row (commands/commands.def), before any row is read.
std::string run_listing(Statement& statement, Command command);
