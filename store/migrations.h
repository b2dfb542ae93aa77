// The contest file's layout by version. A file's version is its
// PRAGMA user_version: version 0 is kBaseSchemaScript (store/schema.h), and
// kMigrations[i] takes a file from version i to i + 1. A change of layout is
// one more entry at the end of kMigrations; the layout expected of every
// version, and so the check a file passes on open, follows from the list.
// An entry once released is never edited: files of that version exist.
#pragma once
#include <cstddef>
#include <vector>

class ContestDatabase;

struct Migration {
  const char* script;  // statements, run inside the migrating transaction
  // True when files written before the layout had a version may already
  // hold what this migration makes (a version-0 file may then be in either
  // layout); its script must then tolerate that (IF NOT EXISTS).
  bool may_predate_versions;
};

extern const Migration kMigrations[];
// The version this program writes and the newest it opens: the number of
// migrations.
extern const int kSchemaVersion;

// The scripts that build the layout of `version` (0..kSchemaVersion) in an
// empty file, in order.
std::vector<const char*> layout_scripts(int version);

// How many versions older files may be in the layout of: 1 for most, more
// for version 0 when the first migrations may predate versions. The layouts
// are those of `version`, `version` + 1, ...
int layout_variants(int version);

// Gives the new, empty file on `database` the current layout and version,
// in one transaction. Raises DatabaseFailure (kNotWritten) when it cannot.
void create_layout(ContestDatabase& database);

// Takes the file on `database` from `version` (0..kSchemaVersion) to
// kSchemaVersion: every later migration and the new version number in one
// transaction, or nothing. Raises DatabaseFailure (kNotWritten) when it
// cannot be written.
void migrate(ContestDatabase& database, int version);
