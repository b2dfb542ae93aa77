// Helpers for the store command tests: a snapshot of the whole contest, to
// show that a refused command left the database exactly as it was, and a
// check that a command rejects its argument as a malformed number or field.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/arguments.h"
#include "commands/sentences.h"
#include "store/database.h"
#include "store/migrations.h"
#include "tests/test_support.h"

// Every row of every table of the open contest as one text.
inline std::string contest_snapshot() {
  static const char* const kTables[] = {"contest",  "divisions",    "teams",
                                        "contestants", "class_types", "classes",
                                        "placings", "card_keyings", "verified_cards"};
  std::string out;
  for (const char* table : kTables) {
    // Every column, whatever the schema holds: the snapshot must notice a
    // change to any of them.
    std::string sql = std::string("SELECT * FROM ") + table + " ORDER BY rowid;";
    Statement rows(sql.c_str());
    out += std::string("[") + table + "]\n";
    while (rows.step()) {
      for (int c = 0; c < rows.column_count(); ++c) {
        out += rows.column_is_null(c) ? "<NULL>" : rows.column_text(c);
        out += '|';
      }
      out += '\n';
    }
  }
  return out;
}

// True when `handler` raises what the worker answers as "A number in this
// request is not valid.": a field that is no number, out of range, or an
// argument with too few or too many fields.
template <typename Handler>
bool rejects_argument(Handler handler, const std::string& argument) {
  try {
    handler(argument);
  } catch (const ArgumentRefused& refused) {
    return std::string(refused.what()) == kNotANumber;
  } catch (const std::invalid_argument&) {
    return true;
  } catch (const std::out_of_range&) {
    return true;
  }
  return false;
}

// Division Junior with team 1010 Red (Indiv) of contestants 1011 Ann, 1012
// Bo and 1013 Cy, and class type 1 Cattle.
inline void make_three_contestants() {
  exec_sql("INSERT INTO divisions (name) VALUES ('Junior');");
  exec_sql("INSERT INTO teams (division_no, name, type) VALUES (1000, 'Red', 'Indiv');");
  for (const char* name : {"Ann", "Bo", "Cy"})
    exec_sql(std::string("INSERT INTO contestants (team_no, name) VALUES (1010, '") + name + "');");
  exec_sql("INSERT INTO class_types (name) VALUES ('Cattle');");
}

// The next class, of type 1, named `name`; with the official placing 1234
// and cuts 253 when `official`.
inline void make_class(const std::string& name, bool official = true) {
  exec_sql("INSERT INTO classes (type_id, name, placing, cuts, timestamp) VALUES (1, '" + name + "', " +
           (official ? "1234, 253" : "NULL, NULL") + ", '2024-01-01 00:00:00');");
}

// A 300-digit number: far outside any 32-bit field.
inline std::string huge_number() { return std::string(300, '9'); }

// Writes, at `path`, a contest file named `name` as the program of layout
// `version` (0..kSchemaVersion) made it, for the tests of opening older files.
inline void write_contest_file_of_version(const std::string& path, const std::string& name,
                                          int version) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  ContestDatabase old;
  ASSERT_TRUE(old.open(path));
  ASSERT_TRUE(old.execute_script("PRAGMA journal_mode = WAL;"));
  for (const char* script : layout_scripts(version)) ASSERT_TRUE(old.execute_script(script));
  Statement insert(old, "INSERT INTO contest (name, scored_at) VALUES (?, '2020-01-01 00:00:00');");
  insert.bind_text(1, name);
  insert.step();
  const std::string set_version = "PRAGMA user_version = " + std::to_string(version) + ";";
  ASSERT_TRUE(old.execute_script(set_version.c_str()));
}
