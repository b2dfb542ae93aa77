// Contest files: create_contest makes <desktop>/<name>/contest.db with the
// schema, open_contest opens a contest.db the organiser picks.
#pragma once
#include <functional>
#include <string>

// Platform services the two commands need; installed once at start-up,
// before the worker runs, by the window or the windowless host.
struct ContestPlatform {
  // The folder contests are created in.
  std::function<std::string()> desktop_folder;
  // Asks the organiser for a contest file, starting in `desktop`; "" when
  // cancelled or when the dialog fails.
  std::function<std::string(const std::string& desktop)> choose_contest_file;
};
void set_contest_platform(ContestPlatform platform);

// The open contest's stored name; false when the file holds no contest row
// or the row cannot be read. Raises DatabaseNotOpen with no contest open.
bool read_contest_name(std::string* name);

// Command: the argument is the contest name, the name of one folder on the
// desktop (a ContestName, commands/field_kinds.h: a name that is empty,
// absolute, "." or "..", or that holds a / or \ or a control character,
// raises ArgumentRefused and creates nothing). Answers "" (the contest is
// then open) or an "ERROR:" sentence (store/sentences.h); a contest that
// could not be given its schema or its contest row is closed again. Raises
// std::filesystem::filesystem_error when the folder cannot be checked or
// made.
std::string create_contest(const std::string& name);
// Command: argument ignored. With a contest open already answers, before
// any dialog, "ERROR:A contest is already open, and only one contest can be
// open at a time. To open another contest, close Ringtally Zuzu and start it
// again." Otherwise answers the stored name, "None" when the dialog was
// cancelled, or an "ERROR:" text. The file is opened only when it is a
// contest of a version this program knows, in exactly that version's layout
// (store/schema_check.h); a newer version, another layout or a file that is
// not SQLite is refused, closed again and left byte for byte as it was
// (nothing is written before the check). An older version is then migrated
// (store/migrations.h). A file that passed but is not usable is closed again.
std::string open_contest(const std::string& ignored);
