#include "scoring/results_export.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/bridge.h"
#include "app/command_table.h"
#include "scoring/rankings.h"
#include "scoring/score_sheets.h"
#include "scoring/scoring_pass.h"
#include "scoring/test_contest.h"
#include "store/database.h"
#include "store/sentences.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

using namespace test_contest;
using Rows = std::vector<std::vector<std::string>>;

const char kBom[] = "\xEF\xBB\xBF";
const char* const kFiles[] = {"individual-scores.csv", "individual-rankings.csv",
                              "team-rankings.csv", "score-sheets.csv"};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A strict reader of what the export must write: a byte order mark, then
// records ended by CRLF; fields quoted where needed. A bare CR or LF outside
// quotes, or a stray quote, makes it fail the test.
Rows parse_csv(const std::string& document) {
  Rows rows;
  if (document.compare(0, 3, kBom) != 0) {
    ADD_FAILURE() << "no byte order mark";
    return rows;
  }
  std::vector<std::string> row;
  std::string field;
  bool quoted = false;
  for (size_t i = 3; i < document.size(); ++i) {
    const char c = document[i];
    if (quoted) {
      if (c != '"') field += c;
      else if (i + 1 < document.size() && document[i + 1] == '"') field += '"', ++i;
      else quoted = false;
    } else if (c == '"' && field.empty()) {
      quoted = true;
    } else if (c == ',') {
      row.push_back(field), field.clear();
    } else if (c == '\r' && i + 1 < document.size() && document[i + 1] == '\n') {
      row.push_back(field), field.clear();
      rows.push_back(row), row.clear();
      ++i;
    } else if (c == '\r' || c == '\n' || c == '"') {
      ADD_FAILURE() << "stray character " << int(c) << " at byte " << i;
      return rows;
    } else {
      field += c;
    }
  }
  EXPECT_TRUE(row.empty() && field.empty() && !quoted) << "last record not ended by CRLF";
  return rows;
}

Rows listing_rows(const std::string& listing, size_t width) {
  const std::vector<std::string> all = split_listing(listing);
  Rows rows;
  for (size_t i = 0; i + width <= all.size(); i += width)
    rows.emplace_back(all.begin() + i, all.begin() + i + width);
  return rows;
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Names a spreadsheet must get back exactly: a comma, quotes, a line break,
// and letters outside ASCII.
class ResultsExport : public ::testing::Test {
 protected:
  void SetUp() override {
    const int senior = add_division("Senior", 2);
    const int junior = add_division("Junior, Under 14", 2);
    north = add_team(senior, "North \"A\"", "Team", "Kim, Lee");
    const int south = add_team(senior, "South", "Team", "");
    const int kids = add_team(junior, "Kids", "Indiv");
    lee = add_contestant(north, "Lee, Ann");
    bo = add_contestant(north, "Bo \"Red\" Ng");
    two = add_contestant(south, "Two\nLines");
    zoe = add_contestant(south, "Zoë Ångström");
    kit = add_contestant(kids, "Kit");
    const int beef = add_class_type("Beef"), sheep = add_class_type("Sheep");
    b1 = add_class(beef, "Heifers, Angus", 1234, 253);
    const int s1 = add_class(sheep, "Ewes", 3142, 412);
    const int open = add_class(sheep, "Unjudged", std::nullopt, std::nullopt);
    add_placing(b1, lee, 1234, 45);
    add_placing(b1, bo, 2134, 40);
    add_placing(b1, two, 4321);
    add_placing(b1, zoe, 1243, 38);
    add_placing(s1, lee, 1342, 30);
    add_placing(s1, zoe, 3142, 44);
    add_placing(s1, kit, 0);
    add_placing(open, bo, 1234);
  }

  std::string results() const { return contest.folder() + "/Results"; }

  OpenContest contest;
  int lee = 0, bo = 0, two = 0, zoe = 0, kit = 0, north = 0, b1 = 0;
};

TEST_F(ResultsExport, WritesFourDocumentsBesideTheContestFile) {
  EXPECT_EQ(export_results(""), results());
  EXPECT_EQ(names_in(results()), (std::vector<std::string>{"individual-rankings.csv",
                                                           "individual-scores.csv",
                                                           "score-sheets.csv",
                                                           "team-rankings.csv"}));
  const std::vector<std::string> headers[] = {
      {"Contestant", "Cont. No.", "Class", "Class No.", "Placing", "Placing Score",
       "Reasons Score", "Total Score"},
      {"Division", "Category", "Rank", "Score", "Contestant", "Team"},
      {"Division", "Category", "Rank", "Score", "Team", "Coach"},
      {"Division", "Team", "Contestant", "Cont. No.", "Class No.", "Class", "Class Type",
       "Official", "Cuts", "Placing", "Placing Score", "Reasons", "Total"},
  };
  const std::string listings[] = {fetch_indiv_scores(""), fetch_indiv_rankings(""),
                                  fetch_team_rankings(""), fetch_score_sheets("")};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(kFiles[i]);
    Rows rows = parse_csv(read_file(fs::path(results()) / kFiles[i]));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), headers[i]);
    rows.erase(rows.begin());
    EXPECT_EQ(rows, listing_rows(listings[i], headers[i].size()));
    EXPECT_FALSE(rows.empty());
  }
}

TEST_F(ResultsExport, NamesSurviveQuotingAndScoreSheetRowsCarryEverything) {
  ASSERT_EQ(export_results(""), results());
  const std::string sheets = read_file(fs::path(results()) / "score-sheets.csv");
  EXPECT_NE(sheets.find("\"Lee, Ann\""), std::string::npos);
  EXPECT_NE(sheets.find("\"Bo \"\"Red\"\" Ng\""), std::string::npos);
  // A line break stored by an older file lists as a space.
  EXPECT_NE(sheets.find(",Two Lines,"), std::string::npos);
  EXPECT_NE(sheets.find("Zoë Ångström"), std::string::npos);
  Rows rows = parse_csv(sheets);
  rows.erase(rows.begin());
  // Division order, then contestant number, then class type and class id; a
  // class without an official result has empty scores.
  const Rows expected = {
      {"Senior", "North \"A\"", "Lee, Ann", std::to_string(lee), "1", "Heifers, Angus", "Beef",
       "1234", "253", "1234", "50", "45", "95"},
      {"Senior", "North \"A\"", "Lee, Ann", std::to_string(lee), "2", "Ewes", "Sheep", "3142",
       "412", "1342", "46", "30", "76"},
      {"Senior", "North \"A\"", "Bo \"Red\" Ng", std::to_string(bo), "1", "Heifers, Angus",
       "Beef", "1234", "253", "2134", "48", "40", "88"},
      {"Senior", "North \"A\"", "Bo \"Red\" Ng", std::to_string(bo), "3", "Unjudged", "Sheep",
       "", "", "1234", "", "", ""},
      {"Senior", "South", "Two Lines", std::to_string(two), "1", "Heifers, Angus", "Beef",
       "1234", "253", "4321", "15", "", "15"},
      {"Senior", "South", "Zoë Ångström", std::to_string(zoe), "1", "Heifers, Angus", "Beef",
       "1234", "253", "1243", "47", "38", "85"},
      {"Senior", "South", "Zoë Ångström", std::to_string(zoe), "2", "Ewes", "Sheep", "3142",
       "412", "3142", "50", "44", "94"},
      {"Junior, Under 14", "Kids", "Kit", std::to_string(kit), "2", "Ewes", "Sheep", "3142",
       "412", "0", "0", "", "0"},
  };
  EXPECT_EQ(rows, expected);
  const Rows teams = parse_csv(read_file(fs::path(results()) / "team-rankings.csv"));
  EXPECT_EQ(teams[1][5], "Kim, Lee");
}

TEST_F(ResultsExport, ExportingAgainReplacesTheFiles) {
  ASSERT_EQ(export_results(""), results());
  exec_sql("UPDATE contestants SET name = 'Renamed' WHERE name = 'Kit';");
  ASSERT_EQ(export_results(""), results());
  const std::string sheets = read_file(fs::path(results()) / "score-sheets.csv");
  EXPECT_NE(sheets.find("Renamed"), std::string::npos);
  EXPECT_EQ(sheets.find("Kit,"), std::string::npos);
  EXPECT_EQ(names_in(results()).size(), 4u);
}

// Mounts a tmpfs over `path` for one test; unmounted again at the end.
class TmpfsMount {
 public:
  TmpfsMount(const std::string& path, const char* options) : path_(path) {
    fs::create_directories(path);
    mounted_ = mount("tmpfs", path.c_str(), "tmpfs", 0, options) == 0;
  }
  ~TmpfsMount() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  bool make_read_only() {
    return mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  std::string path_;
  bool mounted_ = false;
};

// The earlier export stays whole and no partial file is left behind.
void expect_untouched(const std::string& folder, const std::string& answer) {
  EXPECT_EQ(answer.rfind("ERROR:The results could not be written.", 0), 0u) << answer;
  EXPECT_NE(answer.find(folder), std::string::npos) << answer;
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"individual-scores.csv"});
  EXPECT_EQ(read_file(fs::path(folder) / "individual-scores.csv"), "earlier export");
}

TEST_F(ResultsExport, AReadOnlyFolderIsRefusedAndLeftAsItWas) {
  TmpfsMount folder(results(), "size=1m");
  if (!folder.mounted()) GTEST_SKIP() << "needs permission to mount a tmpfs";
  write_file(fs::path(results()) / "individual-scores.csv", "earlier export");
  ASSERT_TRUE(folder.make_read_only());
  expect_untouched(results(), export_results(""));
}

TEST_F(ResultsExport, AFullDiskIsRefusedAndLeavesNoPartialFile) {
  // Enough rows that the documents outgrow the space left after the
  // earlier file's one page.
  const int type = add_class_type("Dairy");
  for (int i = 0; i < 60; ++i) {
    const int cls = add_class(type, "Dairy class with a long name " + std::to_string(i), 1234, 253);
    for (int contestant : {lee, bo, two, zoe, kit}) add_placing(cls, contestant, 2143, 40);
  }
  TmpfsMount folder(results(), "size=16k");
  if (!folder.mounted()) GTEST_SKIP() << "needs permission to mount a tmpfs";
  write_file(fs::path(results()) / "individual-scores.csv", "earlier export");
  expect_untouched(results(), export_results(""));
}

TEST_F(ResultsExport, AFileInThePlaceOfTheFolderIsRefused) {
  write_file(results(), "not a folder");
  const std::string answer = export_results("");
  EXPECT_EQ(answer.rfind("ERROR:The results could not be written.", 0), 0u) << answer;
  EXPECT_EQ(read_file(results()), "not a folder");
}

TEST_F(ResultsExport, OpenFolderUsesTheInstalledOpenerOnceThereAreResults) {
  std::vector<std::string> opened;
  bool succeeds = true;
  set_folder_opener(nullptr);
  EXPECT_EQ(open_results_folder(""),
            "ERROR:There are no exported results yet. Click Export CSV first.");
  ASSERT_EQ(export_results(""), results());
  EXPECT_EQ(open_results_folder(""),
            "ERROR:Folders can be opened only from the application window. The results are in " +
                results() + ".");
  set_folder_opener([&](const std::string& folder) {
    opened.push_back(folder);
    return succeeds;
  });
  EXPECT_EQ(open_results_folder(""), results());
  succeeds = false;
  EXPECT_EQ(open_results_folder(""),
            "ERROR:The folder could not be opened. The results are in " + results() + ".");
  EXPECT_EQ(opened, (std::vector<std::string>{results(), results()}));
  set_folder_opener(nullptr);
}

// A second connection to a contest file, as another program would hold.
class SecondConnection {
 public:
  explicit SecondConnection(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << "cannot open " << path;
  }
  ~SecondConnection() { sqlite3_close(db_); }
  void exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
      ADD_FAILURE() << sql << ": " << (error ? error : "");
    sqlite3_free(error);
  }

 private:
  sqlite3* db_ = nullptr;
};

std::string link_refused(const std::string& path, const char* what) {
  return "ERROR:The results were not written: " + path + " is a symbolic link, not " + what +
         ". Remove the link and export again.";
}

// What an outside folder holds, names and contents, to see that nothing
// there changed.
std::map<std::string, std::string> contents_of(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::directory_iterator(folder))
    contents[entry.path().filename()] = read_file(entry.path());
  return contents;
}

// The attack that came with a contest folder from elsewhere: an export
// that writes through a link puts a line of a name's choosing into a file
// outside the contest folder.
const char kPlantedLine[] = "Eve\necho planted >> ~/.bashrc\n";

class ExportThroughLinks : public ResultsExport {
 protected:
  void SetUp() override {
    ResultsExport::SetUp();
    add_placing(b1, add_contestant(north, kPlantedLine), 1234);
    write_file(fs::path(outside.path()) / "victim", "the victim's own text\n");
    before = contents_of(outside.path());
  }
  void expect_outside_untouched() { EXPECT_EQ(contents_of(outside.path()), before); }

  TempDir outside;
  std::map<std::string, std::string> before;
};

TEST_F(ExportThroughLinks, ResultsAsALinkIsRefusedAndNothingIsWritten) {
  const std::string targets[] = {outside.path(), outside.path() + "/victim",
                                 outside.path() + "/missing"};
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    fs::create_symlink(target, results());
    EXPECT_EQ(export_results(""), link_refused(results(), "a folder"));
    EXPECT_EQ(open_results_folder(""), link_refused(results(), "a folder"));
    expect_outside_untouched();
    EXPECT_EQ(fs::read_symlink(results()), target);
    fs::remove(results());
  }
}

TEST_F(ExportThroughLinks, PlantedPartialLinksAreRemovedNotFollowed) {
  for (const char* name : kFiles) {
    for (const char* target : {"victim", "missing"}) {
      SCOPED_TRACE(std::string(name) + " -> " + target);
      fs::create_directories(results());
      const fs::path partial = fs::path(results()) / (std::string(".") + name + ".partial");
      fs::create_symlink(fs::path(outside.path()) / target, partial);
      ASSERT_EQ(export_results(""), results());
      expect_outside_untouched();
      EXPECT_EQ(names_in(results()).size(), 4u);
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(fs::path(results()) / name)));
      fs::remove_all(results());
    }
  }
  // The name itself is in the export, one cell, not a line of its own (its
  // line breaks list as spaces).
  ASSERT_EQ(export_results(""), results());
  std::string listed = kPlantedLine;
  std::replace(listed.begin(), listed.end(), '\n', ' ');
  const Rows rows = parse_csv(read_file(fs::path(results()) / "individual-scores.csv"));
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                          [&](const std::vector<std::string>& row) { return row[0] == listed; }),
            1);
}

TEST_F(ExportThroughLinks, AnExportFileAsALinkIsRefusedAndLeftAsItIs) {
  for (const char* name : kFiles) {
    SCOPED_TRACE(name);
    fs::create_directories(results());
    const fs::path file = fs::path(results()) / name;
    fs::create_symlink(fs::path(outside.path()) / "victim", file);
    EXPECT_EQ(export_results(""), link_refused(file.string(), "a file"));
    expect_outside_untouched();
    EXPECT_EQ(names_in(results()), std::vector<std::string>{name});
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));
    fs::remove_all(results());
  }
}

// A table named like the engine's own list of files must not decide where
// the export goes.
TEST_F(ExportThroughLinks, ATableNamedLikeTheFileListDoesNotMoveTheExport) {
  SecondConnection(contest.folder() + "/contest.db")
      .exec("CREATE TABLE pragma_database_list (seq INTEGER, name TEXT, file TEXT);"
            "INSERT INTO pragma_database_list VALUES (0, 'main', '" + outside.path() +
            "/contest.db');");
  ASSERT_EQ(query_text("SELECT file FROM pragma_database_list WHERE name = 'main';"),
            outside.path() + "/contest.db");
  EXPECT_EQ(export_results(""), results());
  EXPECT_EQ(names_in(results()).size(), 4u);
  EXPECT_EQ(open_results_folder(""), "ERROR:Folders can be opened only from the application "
                                     "window. The results are in " + results() + ".");
  expect_outside_untouched();
}

// Names from a registration form that a spreadsheet would run as formulas.
TEST_F(ResultsExport, CellsThatWouldRunAsFormulasAreKeptAsText) {
  const struct {
    std::string name, cell;
  } cases[] = {
      {"=HYPERLINK(\"http://evil.test\",\"Ann\")", "'=HYPERLINK(\"http://evil.test\",\"Ann\")"},
      {"+1+1", "'+1+1"},
      {"-2+3", "'-2+3"},
      {"@SUM(A1)", "'@SUM(A1)"},
      // A tab or carriage return in a name from an older file lists as a
      // space, so such a cell no longer starts a formula at all.
      {"\t=1", " =1"},
      {"\r=1", " =1"},
      {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
      {"-3", "-3"},
      {"12", "12"},
      {"0.5", "0.5"},
  };
  const int division = add_division("@Division", 2);
  const int teams[] = {add_team(division, "=Team", "Team", "+Coach"),
                       add_team(division, "-Team", "Team")};  // a team holds 9 at most
  const int cls = add_class(add_class_type("-Type"), "=Class", 1234, 253);
  for (size_t i = 0; i < std::size(cases); ++i)
    add_placing(cls, add_contestant(teams[i % 2], cases[i].name), 1234, 40);
  ASSERT_EQ(export_results(""), results());

  std::set<std::string> names;
  for (const auto& row : parse_csv(read_file(fs::path(results()) / "individual-scores.csv")))
    names.insert(row[0]);
  for (const auto& c : cases) EXPECT_EQ(names.count(c.cell), 1u) << c.name;
  const std::string sheets = read_file(fs::path(results()) / "score-sheets.csv");
  for (const char* cell : {"\n'@Division,", ",'=Team,", ",'=Class,", ",'-Type,"})
    EXPECT_NE(sheets.find(cell), std::string::npos) << cell;
  EXPECT_NE(read_file(fs::path(results()) / "team-rankings.csv").find(",'+Coach\r\n"),
            std::string::npos);
  // No cell of any file starts a formula, numbers apart.
  const std::regex number("-?[0-9]+(\\.[0-9]+)?");
  for (const char* file : kFiles) {
    for (const auto& row : parse_csv(read_file(fs::path(results()) / file))) {
      for (const std::string& cell : row) {
        if (cell.empty() || std::string("=+-@\t\r\n").find(cell[0]) == std::string::npos) continue;
        EXPECT_TRUE(std::regex_match(cell, number)) << file << ": " << cell;
      }
    }
  }
}

// An export made of a listing that failed would pass off an error, or
// nothing, as the results; the earlier files stay.
TEST_F(ResultsExport, AFailedListingStopsTheExportWithTheWriteError) {
  ASSERT_EQ(export_results(""), results());
  const std::map<std::string, std::string> earlier = contents_of(results());
  exec_sql("UPDATE placings SET placing = 2143, timestamp = datetime('now', 'localtime') "
           "WHERE placing = 1234;");

  exec_sql("PRAGMA query_only = ON;");  // the pass cannot store its scores
  EXPECT_EQ(fetch_indiv_scores(""), kWriteError);
  EXPECT_EQ(export_results(""), kWriteError);
  EXPECT_EQ(contents_of(results()), earlier);
  exec_sql("PRAGMA query_only = OFF;");

  {
    // Another program holds the file's write lock: the pass raises.
    SecondConnection other(contest.folder() + "/contest.db");
    other.exec("BEGIN IMMEDIATE;");
    ASSERT_TRUE(contest_database().set_busy_timeout(50));
    EXPECT_THROW(run_scoring_pass(), DatabaseFailure);
    EXPECT_EQ(export_results(""), kWriteError);
    EXPECT_EQ(contents_of(results()), earlier);
    other.exec("ROLLBACK;");
  }
  EXPECT_EQ(export_results(""), results());
  EXPECT_NE(contents_of(results()), earlier);
}

// One system call of a trace: its name, what is between its parentheses,
// and its result.
struct TracedCall {
  std::string name, args;
  long result = -1;
};

// The calls of an `strace -f` log in order, a call another thread
// interrupted joined with its resumption.
std::vector<TracedCall> read_trace(const std::string& path) {
  std::vector<TracedCall> calls;
  std::map<std::string, std::string> unfinished;  // by thread
  std::istringstream lines(read_file(path));
  const std::string kUnfinished = " <unfinished ...>", kResumed = " resumed>";
  for (std::string line; std::getline(lines, line);) {
    const size_t space = line.find(' '), start = line.find_first_not_of(' ', space);
    if (start == std::string::npos) continue;
    const std::string thread = line.substr(0, space);
    std::string call = line.substr(start);  // pids are padded
    if (call.size() > kUnfinished.size() &&
        call.compare(call.size() - kUnfinished.size(), kUnfinished.size(), kUnfinished) == 0) {
      unfinished[thread] = call.substr(0, call.size() - kUnfinished.size());
      continue;
    }
    if (call.rfind("<... ", 0) == 0) {
      const size_t resumed = call.find(kResumed);
      if (resumed == std::string::npos) continue;
      call = unfinished[thread] + call.substr(resumed + kResumed.size());
    }
    // "name(args)", padding, "= result"
    const size_t open = call.find('('), result = call.rfind(" = ");
    const size_t close = result == std::string::npos ? result : call.rfind(')', result);
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    calls.push_back({call.substr(0, open), call.substr(open + 1, close - open - 1),
                     std::strtol(call.c_str() + result + 3, nullptr, 10)});
  }
  return calls;
}

std::string first_quoted(const std::string& args) {
  const size_t start = args.find('"');
  if (start == std::string::npos) return "";
  return args.substr(start + 1, args.find('"', start + 1) - start - 1);
}

// A power cut must leave the earlier files or the new ones: each new file
// reaches the disk before it is renamed into place, and the renames before
// the export answers. Traced in a real host.
TEST(ResultsExportSync, EachFileIsSyncedBeforeItsRenameAndTheFolderAfterTheRenames) {
  if (std::system("strace -V > /dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  if (getenv("RINGTALLY_HOST_WRAPPER")) GTEST_SKIP() << "the host runs under another wrapper";
  TempDir desktop;
  const std::string trace = desktop.path() + "/trace", wrapper = desktop.path() + "/traced";
  write_file(wrapper, "#!/bin/sh\nexec strace -f -qq -s 256 -o '" + trace +
                          "' -e trace=openat,close,fsync,fdatasync,rename,renameat,renameat2 "
                          "\"$@\"\n");
  fs::permissions(wrapper, fs::perms::owner_all);
  setenv("RINGTALLY_HOST_WRAPPER", wrapper.c_str(), 1);
  HostProcess host({"--desktop", desktop.path(), "--card-port", "0"});
  unsetenv("RINGTALLY_HOST_WRAPPER");
  ASSERT_EQ(host.result_of("create_contest:Show"), "");
  ASSERT_EQ(host.result_of("export_results:"), desktop.path() + "/Show/Results");
  host.close_input();
  ASSERT_EQ(host.wait(), 0);

  std::map<long, std::string> open_partials;  // descriptor -> file name
  std::set<std::string> synced, renamed;
  long folder = -2;
  bool folder_synced = false;
  for (const TracedCall& call : read_trace(trace)) {
    const std::string name = first_quoted(call.args);
    // The closing backup of the host writes its own partial file.
    if (name.find("/Backups/") != std::string::npos) continue;
    if (call.name == "openat" && call.result >= 0 && name.find(".partial") != std::string::npos) {
      open_partials[call.result] = name;
      synced.erase(name);
    } else if (call.name == "close") {
      open_partials.erase(std::strtol(call.args.c_str(), nullptr, 10));
    } else if (call.name == "fsync" || call.name == "fdatasync") {
      const long fd = std::strtol(call.args.c_str(), nullptr, 10);
      if (open_partials.count(fd)) synced.insert(open_partials[fd]);
      if (fd == folder) folder_synced = true;
    } else if (call.name.rfind("rename", 0) == 0 && name.find(".partial") != std::string::npos) {
      EXPECT_EQ(synced.count(name), 1u) << name << " renamed before it was synced";
      EXPECT_EQ(call.result, 0) << name;
      renamed.insert(name);
      folder = call.name == "rename" ? -2 : std::strtol(call.args.c_str(), nullptr, 10);
      folder_synced = false;
    }
  }
  EXPECT_EQ(renamed.size(), 4u);
  EXPECT_TRUE(folder_synced) << "the folder was not synced after the renames";
}

TEST(ResultsExportEmpty, AContestWithoutPlacingsGivesHeaderLinesOnly) {
  OpenContest contest;
  const std::string folder = contest.folder() + "/Results";
  ASSERT_EQ(export_results(""), folder);
  for (const char* name : kFiles) {
    const Rows rows = parse_csv(read_file(fs::path(folder) / name));
    EXPECT_EQ(rows.size(), 1u) << name;
  }
}

TEST(ResultsExportWithoutContest, AnswersThatNoContestIsOpen) {
  CommandTable table;
  initialize_functions(table);
  for (const char* payload : {"export_results:", "open_results_folder:", "fetch_score_sheets:",
                              "fetch_class_keys:"})
    EXPECT_EQ(run_command(table, payload), "ERROR:A contest is not open.") << payload;
}

}  // namespace
