// Results that leave the application: CSV files in a "Results" folder beside
// the contest file, and a way to show that folder in the file manager.
#pragma once
#include <functional>
#include <string>

// Command, argument ignored. Writes into <contest folder>/Results, creating
// the folder when needed, four CSV documents (see csv.h for the format),
// each a header line of the labels the listing's rows declare
// (commands/commands.def) and then the rows of the named listing, cells made
// formula-safe:
//   individual-scores.csv    fetch_indiv_scores
//   individual-rankings.csv  fetch_indiv_rankings (division, category first)
//   team-rankings.csv        fetch_team_rankings (division, category first)
//   score-sheets.csv         fetch_score_sheets
// The contest folder is the one of the file the connection has open. No
// symbolic link is followed: Results, or one of the four files, being a
// link is refused with "ERROR:The results were not written: <path> is a
// symbolic link, ..." and nothing is written anywhere. Each document goes
// to a temporary name first and is synced; only when all four are on disk
// whole are they renamed into place (and the folder synced), so a failure
// or a power cut leaves either the earlier files or the new ones, and no
// partial file. Answers the Results folder's path, or "ERROR:The results
// could not be written. ..." naming the folder. When a listing fails
// (answers "ERROR:", raises, or answers fields that make no whole rows),
// nothing is written and the answer is kWriteError.
// Raises DatabaseNotOpen with no contest open.
std::string export_results(const std::string& ignored);

// Shows `folder` in the desktop's file manager; false when it could not.
using FolderOpener = std::function<bool(const std::string& folder)>;
// Installed once at start-up, before the worker runs, by a front end that
// can show folders; without one open_results_folder answers an error.
void set_folder_opener(FolderOpener opener);

// Command, argument ignored. Opens the Results folder of the open contest
// and answers its path; an "ERROR:" sentence when nothing was exported yet,
// when Results is a symbolic link (never shown as the results), when this
// front end cannot show folders, or when showing it failed.
// Raises DatabaseNotOpen with no contest open.
std::string open_results_folder(const std::string& ignored);
