#include "store/migrations.h"

#include <iterator>
#include <string>

#include "store/database.h"
#include "store/schema.h"

namespace {

// Version 1: the card log. Files made before versions were kept may have it
// already, made on open by the program of that time.
const char kCardLogMigration[] = R"sql(
CREATE TABLE IF NOT EXISTS card_log (
  id INTEGER PRIMARY KEY,
  time TEXT NOT NULL,
  address TEXT NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('placing', 'reasons')),
  contestant INTEGER,
  class_id INTEGER,
  value TEXT NOT NULL,
  outcome TEXT NOT NULL CHECK (outcome IN ('stored', 'refused'))
) STRICT;
)sql";

// Version 2: a stored score is NULL exactly while it may be out of date, so
// the scoring pass finds what to rescore by what changed, whatever the
// clock says. Any write of what a placing's score depends on clears it; a
// changed official placing or cuts clears every score of the class. The
// partial index keeps the pass's search as small as what it has to do.
// Scores stored by earlier versions were kept by clock readings; none is
// trusted.
const char kScoresByChangeMigration[] = R"sql(
CREATE TRIGGER unscore_changed_placing
AFTER UPDATE OF placing, reasons_score, class_id, contestant_no ON placings
BEGIN
  UPDATE placings SET placing_score = NULL, total_score = NULL WHERE id = NEW.id;
END;

CREATE TRIGGER unscore_class_placings
AFTER UPDATE OF placing, cuts ON classes
WHEN OLD.placing IS NOT NEW.placing OR OLD.cuts IS NOT NEW.cuts
BEGIN
  UPDATE placings SET placing_score = NULL, total_score = NULL WHERE class_id = NEW.id;
END;

CREATE INDEX unscored_placings ON placings (class_id) WHERE placing_score IS NULL;

UPDATE placings SET placing_score = NULL, total_score = NULL;
)sql";

// Version 3: a refused card write keeps the reason its phone was given, and
// the contest keeps the judges' code that the Reasons Card must send (the
// code itself is drawn on open, store/judges_code.h).
const char kCardReasonsAndJudgesCodeMigration[] = R"sql(
ALTER TABLE card_log ADD COLUMN reason TEXT NOT NULL DEFAULT '';

CREATE TABLE judges_code (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  code TEXT NOT NULL
) STRICT;
)sql";

// Version 4: judging cards keyed whole on the organiser's page. The contest
// says whether each card must be keyed twice alike before it counts; a
// keying waits in card_keyings (a row a class on the card) until another
// keying of the same card agrees with it, and a card counted so is
// remembered in verified_cards.
const char kJudgingCardsMigration[] = R"sql(
ALTER TABLE contest ADD COLUMN double_keying INTEGER NOT NULL DEFAULT 0
  CHECK (double_keying IN (0, 1));

CREATE TABLE card_keyings (
  id INTEGER PRIMARY KEY,
  keying INTEGER NOT NULL,
  contestant_no INTEGER NOT NULL,
  class_id INTEGER NOT NULL,
  placing INTEGER NOT NULL,
  time TEXT NOT NULL,
  UNIQUE (keying, class_id),
  FOREIGN KEY (contestant_no) REFERENCES contestants(number),
  FOREIGN KEY (class_id) REFERENCES classes(id)
) STRICT;

CREATE TABLE verified_cards (
  contestant_no INTEGER PRIMARY KEY,
  time TEXT NOT NULL,
  FOREIGN KEY (contestant_no) REFERENCES contestants(number) ON DELETE CASCADE
) STRICT;
)sql";

// Version 5: each class's reasons rooms as last dealt: how many rooms and
// the seed that shuffled the contestants, so the same sheets print again.
// A class's draw goes with the class.
const char kReasonsRoomsMigration[] = R"sql(
CREATE TABLE reasons_rooms (
  class_id INTEGER PRIMARY KEY REFERENCES classes(id) ON DELETE CASCADE,
  rooms INTEGER NOT NULL CHECK (rooms BETWEEN 1 AND 9),
  seed INTEGER NOT NULL CHECK (seed BETWEEN 1 AND 999999)
) STRICT;
)sql";

const char kBeginImmediate[] = "BEGIN IMMEDIATE;";
const char kCommit[] = "COMMIT;";
const char kRollback[] = "ROLLBACK;";

// Runs `scripts` and sets the version, all in one transaction.
void run_in_transaction(ContestDatabase& database, const std::vector<const char*>& scripts) {
  const std::string set_version = "PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";";
  bool done = database.execute_script(kBeginImmediate);
  for (const char* script : scripts) done = done && database.execute_script(script);
  done = done && database.execute_script(set_version.c_str()) && database.execute_script(kCommit);
  if (done) return;
  database.execute_script(kRollback);  // fails harmlessly when nothing is open
  throw DatabaseFailure("The contest file's layout could not be written",
                        DatabaseFailure::Kind::kNotWritten);
}

}  // namespace

const Migration kMigrations[] = {
    {kCardLogMigration, true},
    {kScoresByChangeMigration, false},
    {kCardReasonsAndJudgesCodeMigration, false},
    {kJudgingCardsMigration, false},
    {kReasonsRoomsMigration, false},
};
const int kSchemaVersion = static_cast<int>(std::size(kMigrations));

std::vector<const char*> layout_scripts(int version) {
  std::vector<const char*> scripts = {kBaseSchemaScript};
  for (int i = 0; i < version && i < kSchemaVersion; ++i) scripts.push_back(kMigrations[i].script);
  return scripts;
}

int layout_variants(int version) {
  int variants = 1;
  if (version == 0)
    while (variants <= kSchemaVersion && kMigrations[variants - 1].may_predate_versions) ++variants;
  return variants;
}

void create_layout(ContestDatabase& database) {
  run_in_transaction(database, layout_scripts(kSchemaVersion));
}

void migrate(ContestDatabase& database, int version) {
  std::vector<const char*> scripts;
  for (int i = version; i < kSchemaVersion; ++i) scripts.push_back(kMigrations[i].script);
  run_in_transaction(database, scripts);
}
