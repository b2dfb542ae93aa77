#include "scoring/results_export.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "commands/rows.h"
#include "scoring/csv.h"
#include "scoring/export_files.h"
#include "scoring/rankings.h"
#include "scoring/score_sheets.h"
#include "scoring/scoring_pass.h"
#include "scoring/sentences.h"
#include "store/database.h"
#include "store/sentences.h"

namespace fs = std::filesystem;

namespace {

const char kResultsFolder[] = "Results";
const char kPartialPrefix[] = ".";
const char kPartialSuffix[] = ".partial";
const char kErrorPrefix[] = "ERROR:";

FolderOpener g_folder_opener;

// Each file is one listing, its header the labels its rows declare.
struct ExportFile {
  const char* name;
  Command command;
  std::string (*listing)(const std::string&);
};

const ExportFile kExportFiles[] = {
    {"individual-scores.csv", Command::fetch_indiv_scores, fetch_indiv_scores},
    {"individual-rankings.csv", Command::fetch_indiv_rankings, fetch_indiv_rankings},
    {"team-rankings.csv", Command::fetch_team_rankings, fetch_team_rankings},
    {"score-sheets.csv", Command::fetch_score_sheets, fetch_score_sheets},
};

CsvRow header_of(Command command) {
  CsvRow header;
  for (const FieldShape& field : row_fields(command)) header.push_back(field.label);
  return header;
}

// A listing's rows, empty fields kept ("" gives none); false when its
// fields do not make whole rows.
bool rows_of(Command command, const std::string& listing, std::vector<CsvRow>& rows) {
  bool whole = false;
  for (const Row& row : read_rows(command, listing, &whole)) rows.push_back(row.fields());
  return whole;
}

// The folder of the file the connection has open, never what a table in
// that file says it is.
fs::path contest_folder() { return fs::u8path(contest_database().file_path()).parent_path(); }

fs::path results_folder() { return contest_folder() / kResultsFolder; }

std::string partial_name(const ExportFile& file) {
  return std::string(kPartialPrefix) + file.name + kPartialSuffix;
}

std::string cannot_write(const fs::path& folder) { return results_not_written(folder.u8string()); }

std::string link_refused(const fs::path& path, const char* what) {
  return results_link_refused(path.u8string(), what);
}

// One document per export file, in their order; false when a listing
// failed: it answered "ERROR:", raised (its pass could not store the
// scores, mostly) or answered fields that make no whole rows. Nothing of a
// failed listing may pass for results.
bool make_documents(std::vector<std::string>& documents) {
  for (const ExportFile& file : kExportFiles) {
    std::string listing;
    try {
      listing = file.listing("");
    } catch (const DatabaseNotOpen&) {
      throw;
    } catch (const std::exception&) {
      return false;
    }
    std::vector<CsvRow> rows;
    if (listing.rfind(kErrorPrefix, 0) == 0 || !rows_of(file.command, listing, rows)) return false;
    documents.push_back(csv_document(header_of(file.command), rows));
  }
  return true;
}

// "" when each export file's place holds a file or nothing; otherwise the
// answer: a link there is refused rather than replaced unseen.
std::string check_places(const ExportFolder& out, const fs::path& folder) {
  for (const ExportFile& file : kExportFiles) {
    const ExportFolder::Entry entry = out.entry(file.name);
    if (entry == ExportFolder::Entry::kLink) return link_refused(folder / file.name, "a file");
    if (entry == ExportFolder::Entry::kOther) return cannot_write(folder);
  }
  return "";
}

void remove_partials(ExportFolder& out) {
  for (const ExportFile& file : kExportFiles) out.remove(partial_name(file));
}

// Every document under its temporary name, synced, then all renamed into
// place and the folder synced: a failure before the renames leaves the
// earlier files as they were.
bool write_documents(ExportFolder& out, const std::vector<std::string>& documents) {
  for (size_t i = 0; i < documents.size(); ++i) {
    if (out.write_new_file(partial_name(kExportFiles[i]), documents[i])) continue;
    remove_partials(out);
    return false;
  }
  for (size_t i = 0; i < documents.size(); ++i) {
    if (out.rename(partial_name(kExportFiles[i]), kExportFiles[i].name)) continue;
    remove_partials(out);
    return false;
  }
  return out.sync();
}

}  // namespace

std::string export_results(const std::string&) {
  const fs::path contest = contest_folder();
  const fs::path folder = contest / kResultsFolder;
  std::vector<std::string> documents;
  if (!make_documents(documents)) return kWriteError;
  if (contest.empty()) return cannot_write(folder);

  ExportFolder out;
  switch (out.open(contest.u8string(), kResultsFolder)) {
    case ExportFolder::Opened::kFolder: break;
    case ExportFolder::Opened::kLink: return link_refused(folder, "a folder");
    default: return cannot_write(folder);
  }
  const std::string failure = check_places(out, folder);
  if (!failure.empty()) return failure;
  if (!write_documents(out, documents)) return cannot_write(folder);
  return folder.u8string();
}

void set_folder_opener(FolderOpener opener) { g_folder_opener = std::move(opener); }

std::string open_results_folder(const std::string&) {
  const fs::path folder = results_folder();
  std::error_code ec;
  // A link is never shown as if it were the results.
  if (fs::is_symlink(fs::symlink_status(folder, ec))) return link_refused(folder, "a folder");
  if (!fs::is_directory(folder, ec))
    return kNoExportYet;
  if (!g_folder_opener) return folders_open_only_in_window(folder.u8string());
  if (!g_folder_opener(folder.u8string())) return folder_not_opened(folder.u8string());
  return folder.u8string();
}
