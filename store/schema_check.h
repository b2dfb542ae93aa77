// Telling a contest file of a known version from anything else, before
// anything of it is used or written. Only reads.
#pragma once
#include <string>
#include <vector>

class ContestDatabase;

// The file's layout: every object of its schema as "type|name|table|SQL"
// (the SQL's runs of white space as one space), sorted, then every table's
// columns as PRAGMA table_info gives them. Raises DatabaseFailure when the
// schema cannot be read: not an SQLite file, a malformed schema.
std::vector<std::string> read_layout(ContestDatabase& database);

// The layout of a file of `version` (0..kSchemaVersion), built in an
// in-memory database from the scripts that make that version.
std::vector<std::string> expected_layout(int version);

// The file's PRAGMA user_version. Raises DatabaseFailure when the file
// cannot be read as SQLite.
int read_schema_version(ContestDatabase& database);

enum class FileLayout {
  kKnown,    // a contest of a version this program knows, in its layout
  kNewer,    // a version newer than kSchemaVersion
  kUnknown,  // anything else: another layout, an object too many or too few
};
// Checks the file on `database`, and sets `*version` to its version. Raises
// DatabaseFailure when the file cannot be read as SQLite.
FileLayout check_file_layout(ContestDatabase& database, int* version);
