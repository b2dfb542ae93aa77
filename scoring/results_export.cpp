#include "scoring/results_export.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "scoring/csv.h"
#include "scoring/export_files.h"
#include "scoring/rankings.h"
#include "scoring/score_sheets.h"
#include "scoring/scoring_pass.h"
#include "store/database.h"

namespace fs = std::filesystem;

namespace {

const char kResultsFolder[] = "Results";
const char kPartialPrefix[] = ".";
const char kPartialSuffix[] = ".partial";
const char kErrorPrefix[] = "ERROR:";

FolderOpener g_folder_opener;

struct ExportFile {
  const char* name;
  CsvRow header;
  std::string (*listing)(const std::string&);
};

const ExportFile kExportFiles[] = {
    {"individual-scores.csv",
     {"Contestant", "Cont. No.", "Class", "Class No.", "Placing", "Placing Score",
      "Reasons Score", "Total Score"},
     fetch_indiv_scores},
    {"individual-rankings.csv",
     {"Division", "Category", "Rank", "Score", "Contestant", "Team"},
     fetch_indiv_rankings},
    {"team-rankings.csv", {"Division", "Category", "Rank", "Score", "Team", "Coach"},
     fetch_team_rankings},
    {"score-sheets.csv",
     {"Division", "Team", "Contestant", "Cont. No.", "Class No.", "Class", "Class Type",
      "Official", "Cuts", "Placing", "Placing Score", "Reasons", "Total"},
     fetch_score_sheets},
};

// A listing cut into rows of `width` fields, empty fields kept ("" gives none).
std::vector<CsvRow> rows_of(const std::string& listing, size_t width) {
  std::vector<CsvRow> rows;
  if (listing.empty()) return rows;
  CsvRow row;
  size_t start = 0;
  for (;;) {
    const size_t end = listing.find(kFieldSeparator, start);
    row.push_back(listing.substr(start, end == std::string::npos ? end : end - start));
    if (row.size() == width) rows.push_back(std::move(row)), row.clear();
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return rows;
}

// The folder of the file the connection has open, never what a table in
// that file says it is.
fs::path contest_folder() { return fs::u8path(contest_database().file_path()).parent_path(); }

fs::path results_folder() { return contest_folder() / kResultsFolder; }

std::string partial_name(const ExportFile& file) {
  return std::string(kPartialPrefix) + file.name + kPartialSuffix;
}

std::string cannot_write(const fs::path& folder) {
  return "ERROR:The results could not be written. Check that the disk has free space and that "
         "the folder " + folder.u8string() + " can be written to.";
}

std::string link_refused(const fs::path& path, const char* what) {
  return "ERROR:The results were not written: " + path.u8string() + " is a symbolic link, not " +
         what + ". Remove the link and export again.";
}

// One document per export file, in their order; false with `failure` the
// answer when a listing failed: its own "ERROR:" sentence, or the write
// error when it raised (its pass could not store the scores, mostly).
bool make_documents(std::vector<std::string>& documents, std::string& failure) {
  for (const ExportFile& file : kExportFiles) {
    std::string listing;
    try {
      listing = file.listing("");
    } catch (const DatabaseNotOpen&) {
      throw;
    } catch (const std::exception&) {
      failure = kWriteError;
      return false;
    }
    if (listing.rfind(kErrorPrefix, 0) == 0) {
      failure = listing;
      return false;
    }
    documents.push_back(csv_document(file.header, rows_of(listing, file.header.size())));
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
  std::string failure;
  if (!make_documents(documents, failure)) return failure;
  if (contest.empty()) return cannot_write(folder);

  ExportFolder out;
  switch (out.open(contest.u8string(), kResultsFolder)) {
    case ExportFolder::Opened::kFolder: break;
    case ExportFolder::Opened::kLink: return link_refused(folder, "a folder");
    default: return cannot_write(folder);
  }
  failure = check_places(out, folder);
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
    return "ERROR:There are no exported results yet. Click Export CSV first.";
  if (!g_folder_opener)
    return "ERROR:Folders can be opened only from the application window. The results are in " +
           folder.u8string() + ".";
  if (!g_folder_opener(folder.u8string()))
    return "ERROR:The folder could not be opened. The results are in " + folder.u8string() + ".";
  return folder.u8string();
}
