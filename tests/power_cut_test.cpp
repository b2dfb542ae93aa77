// Power cuts while phones and the organiser write. A contest day's writes
// (card placings and reasons, alone and batched, and the page's saves) run
// through PowerCutVfs with the power cut at every write and sync in turn,
// half of the cuts tearing the write they stop. After each cut the files
// are reopened as a reboot finds them, through the contest's own open path,
// and every write that was acknowledged must be there, the file sound, and
// the contest scoring as before.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/bridge.h"
#include "app/command_table.h"
#include "scoring/scoring_pass.h"
#include "store/classes.h"
#include "store/contest.h"
#include "store/contestants.h"
#include "store/database.h"
#include "store/divisions.h"
#include "tests/power_cut_vfs.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

const char kContest[] = "Power Cut Show";
const char kPhone[] = "127.0.0.9";
const char kReopen[] = "reopen";

// One argument of a write, and what shows it stored once acknowledged: the
// first column of `proof_sql` reads `proof`. For a card write, `agreement_sql`
// reads "1" when its row and its card log row are both stored or both not.
struct Item {
  std::string argument;
  std::string proof_sql;
  std::string proof;
  std::string agreement_sql;
};

// One command as the worker runs it; several items make one batch.
struct Write {
  std::string command;
  std::vector<Item> items;
};

std::string key_sql(int contestant, int class_id) {
  return " contestant_no = " + std::to_string(contestant) + " AND class_id = " +
         std::to_string(class_id);
}

std::string log_sql(const char* kind, int contestant, int class_id) {
  return std::string("(SELECT count(*) FROM card_log WHERE outcome = 'stored' AND kind = '") +
         kind + "' AND contestant = " + std::to_string(contestant) +
         " AND class_id = " + std::to_string(class_id) + ")";
}

Item card_placing(int contestant, int class_id) {
  return {fields({kPhone, std::to_string(contestant), std::to_string(class_id), "1234"}),
          "SELECT placing FROM placings WHERE" + key_sql(contestant, class_id), "1234",
          "SELECT (SELECT count(*) FROM placings WHERE" + key_sql(contestant, class_id) +
              ") = " + log_sql("placing", contestant, class_id)};
}

Item card_reasons(int contestant, int class_id, int reasons) {
  return {fields({kPhone, std::to_string(contestant), std::to_string(class_id),
                  std::to_string(reasons)}),
          "SELECT reasons_score FROM placings WHERE" + key_sql(contestant, class_id),
          std::to_string(reasons),
          "SELECT (SELECT count(*) FROM placings WHERE reasons_score IS NOT NULL AND" +
              key_sql(contestant, class_id) + ") = " + log_sql("reasons", contestant, class_id)};
}

Write placings(std::vector<std::pair<int, int>> keys) {
  Write write{"save_card_placing", {}};
  for (auto key : keys) write.items.push_back(card_placing(key.first, key.second));
  return write;
}

Write reasons(std::vector<std::pair<int, int>> keys, int first_score) {
  Write write{"save_card_reasons", {}};
  for (auto key : keys) write.items.push_back(card_reasons(key.first, key.second, first_score++));
  return write;
}

Write page(const std::string& command, const std::vector<std::string>& parts,
           const std::string& proof_sql, const std::string& proof) {
  return {command, {{fields(parts), proof_sql, proof, ""}}};
}

// The day's writes, phones and page taking turns; the organiser closes and
// reopens the contest half-way, which checkpoints the file. The template
// holds division 1000 (Senior, teams of 4), team 1010 (Reds) with
// contestants 1011 to 1014, class type 1 and classes 1 to 8 (official 1234,
// cuts 253).
std::vector<Write> contest_day() {
  return {
      placings({{1011, 1}}),
      page("save_division", {"none", "Juniors", "3"},
           "SELECT team_size FROM divisions WHERE name = 'Juniors'", "3"),
      placings({{1011, 2}, {1011, 3}, {1011, 4}, {1012, 1}, {1012, 2}, {1012, 3}, {1012, 4}}),
      page("save_team", {"none", "1000", "Blues", "Team"},
           "SELECT number FROM teams WHERE name = 'Blues'", "1020"),
      reasons({{1011, 1}}, 40),
      page("call_save_contestant", {"none", "1020", "Dana"},
           "SELECT number FROM contestants WHERE name = 'Dana'", "1021"),
      placings({{1012, 5}}),
      page("fetch_indiv_scores", {}, "SELECT placing_score FROM placings WHERE" + key_sql(1011, 2),
           "50"),
      {kReopen, {{"", "SELECT name FROM contest", kContest, ""}}},
      placings({{1013, 1}, {1013, 2}, {1013, 3}, {1013, 4}, {1013, 5}, {1013, 6}, {1013, 7},
                {1013, 8}}),
      page("save_class_type", {"none", "Sheep"},
           "SELECT count(*) FROM class_types WHERE name = 'Sheep'", "1"),
      page("save_class", {"none", "2", "Sheep 1", "1234", "253"},
           "SELECT placing || '/' || cuts FROM classes WHERE name = 'Sheep 1'", "1234/253"),
      reasons({{1011, 2}, {1011, 3}, {1011, 4}, {1012, 1}, {1012, 2}, {1012, 3}, {1012, 4}}, 30),
      page("save_placing", {"none", "9", "1021", "2134"},
           "SELECT placing FROM placings WHERE" + key_sql(1021, 9), "2134"),
      page("save_class", {"1", "1", "Class 1", "4321", "253"},
           "SELECT placing FROM classes WHERE id = 1", "4321"),
      page("save_placing", {"none", "9", "1021", "", "45"},
           "SELECT reasons_score FROM placings WHERE" + key_sql(1021, 9), "45"),
      placings({{1014, 1}}),
      reasons({{1012, 5}}, 20),
      page("fetch_indiv_scores", {}, "SELECT placing_score FROM placings WHERE" + key_sql(1021, 9),
           "48"),
  };
}

bool is_error(const std::string& result) { return result.rfind("ERROR:", 0) == 0; }

// What one cut showed: the writes and syncs seen, and what went wrong.
struct Outcome {
  int64_t events = 0;
  std::vector<std::string> problems;
};

class PowerCut : public ::testing::Test {
 protected:
  void SetUp() override {
    initialize_functions(table_);
    template_file_ = make_template();
    file_ = desktop_.path() + "/Run/contest.db";
    fs::create_directories(desktop_.path() + "/Run");
    std::string file = file_;
    std::string desktop = desktop_.path();
    set_contest_platform({[desktop] { return desktop; }, [file](const std::string&) { return file; }});
  }
  void TearDown() override { close_database(); }

  std::string make_template() {
    std::string desktop = desktop_.path();
    set_contest_platform({[desktop] { return desktop; }, [](const std::string&) { return ""; }});
    EXPECT_EQ(create_contest(kContest), "");
    EXPECT_EQ(save_division(fields({"none", "Senior", "4"})), "");
    EXPECT_EQ(save_team(fields({"none", "1000", "Reds", "Team"})), "");
    for (const char* name : {"Ann", "Ben", "Cal", "Dot"})
      EXPECT_EQ(call_save_contestant(fields({"none", "1010", name})), "");
    EXPECT_EQ(save_class_type(fields({"none", "Beef"})), "");
    for (int c = 1; c <= 8; ++c)
      EXPECT_EQ(save_class(fields({"none", "1", "Class " + std::to_string(c), "1234", "253"})), "");
    close_database();
    return desktop + "/" + kContest + "/contest.db";
  }

  // Runs one write; one flag per item, true when it was acknowledged.
  std::vector<bool> run(const Write& write) {
    std::vector<bool> acknowledged;
    if (write.command == kReopen) {
      close_database();
      acknowledged.push_back(open_contest("") == kContest);
      return acknowledged;
    }
    std::vector<std::string> arguments;
    for (const Item& item : write.items) arguments.push_back(item.argument);
    std::vector<std::string> results =
        arguments.size() > 1 ? run_batch(table_, write.command, arguments)
                             : std::vector<std::string>{
                                   run_command(table_, write.command + ":" + arguments.front())};
    bool card = write.command.rfind("save_card_", 0) == 0;
    for (const std::string& result : results)
      acknowledged.push_back(card ? result == "true" : !is_error(result));
    return acknowledged;
  }

  // The contest day with the power cut at `point` (0: never); `after_open`
  // runs on the connection once it is open. Then the reboot and the checks.
  Outcome day_with_cut(int64_t point, bool tear,
                       const std::function<void()>& after_open = [] {}) {
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file_ + suffix);
    fs::copy_file(template_file_, file_);
    Outcome outcome;
    std::vector<Write> day = contest_day();
    std::vector<std::vector<bool>> acknowledged;
    {
      PowerCutVfs vfs;
      vfs.arm(point, tear);
      if (open_contest("") == kContest) after_open();
      for (const Write& write : day) acknowledged.push_back(run(write));
      outcome.events = vfs.events();
      if (point > 0 && !vfs.power_is_cut()) outcome.problems.push_back("the power was never cut");
      close_database();
    }
    // Shared memory does not outlive the machine; the first connection
    // rebuilds the WAL index from the WAL.
    fs::remove(file_ + "-shm");
    check_after_reboot(day, acknowledged, &outcome.problems);
    close_database();
    return outcome;
  }

  void check_after_reboot(const std::vector<Write>& day,
                          const std::vector<std::vector<bool>>& acknowledged,
                          std::vector<std::string>* problems) {
    std::string opened = open_contest("");
    if (opened != kContest) {
      problems->push_back("the contest does not open: " + opened);
      return;
    }
    std::string integrity = check_integrity(file_);
    if (integrity != "ok") problems->push_back("integrity_check: " + integrity);
    for (size_t w = 0; w < day.size(); ++w)
      for (size_t i = 0; i < day[w].items.size(); ++i) {
        const Item& item = day[w].items[i];
        std::string found = query_text(item.proof_sql);
        if (acknowledged[w][i] && found != item.proof)
          problems->push_back(day[w].command + " " + std::to_string(w) + "/" + std::to_string(i) +
                              " was acknowledged but reads \"" + found + "\"");
        if (!item.agreement_sql.empty() && query_text(item.agreement_sql) != "1")
          problems->push_back(day[w].command + " " + std::to_string(w) + "/" + std::to_string(i) +
                              ": the write and its card log row disagree");
      }
    check_scores(problems);
    if (run_command(table_, "save_card_placing:" + card_placing(1014, 8).argument) != "true")
      problems->push_back("a card write after the reboot is not stored");
  }

  // Individual Scores: every placing listed, every one scored.
  void check_scores(std::vector<std::string>* problems) {
    std::string scores = run_command(table_, "fetch_indiv_scores:");
    if (is_error(scores)) {
      problems->push_back("fetch_indiv_scores: " + scores);
      return;
    }
    std::vector<std::string> listing = split_listing(scores);
    size_t placings = std::stoul(query_text("SELECT count(*) FROM placings"));
    if (listing.size() != 8 * placings) {
      problems->push_back("Individual Scores lists " + std::to_string(listing.size() / 8) +
                          " placings of " + std::to_string(placings));
      return;
    }
    for (size_t row = 0; row < placings; ++row)
      if (listing[8 * row + 5].empty()) problems->push_back("a placing is left unscored");
  }

  // Cuts at every write and sync of the day, and when `torn_too` once more
  // with that write torn; what went wrong, each line naming its cut.
  std::vector<std::string> cut_everywhere(int64_t events, int stride,
                                          const std::function<void()>& after_open,
                                          int* cuts) {
    std::vector<std::string> problems;
    *cuts = 0;
    for (int64_t point = 1; point <= events; point += stride)
      for (bool tear : {false, true}) {
        ++*cuts;
        for (const std::string& problem : day_with_cut(point, tear, after_open).problems)
          problems.push_back("cut at " + std::to_string(point) + (tear ? " (torn): " : ": ") +
                             problem);
      }
    return problems;
  }

  CommandTable table_;
  TempDir desktop_;
  std::string template_file_;
  std::string file_;
};

std::string first_lines(const std::vector<std::string>& lines, size_t count) {
  std::string out;
  for (size_t i = 0; i < lines.size() && i < count; ++i) out += lines[i] + "\n";
  return out;
}

TEST_F(PowerCut, EveryAcknowledgedWriteSurvivesACutAtAnyWriteOrSync) {
  // Without a cut every write is acknowledged and every proof holds, so a
  // proof that fails after a cut shows a lost write, never a wrong proof.
  Outcome uncut = day_with_cut(0, false);
  EXPECT_EQ(first_lines(uncut.problems, 10), "");
  ASSERT_GT(uncut.events, 100);
  int cuts = 0;
  std::vector<std::string> problems = cut_everywhere(uncut.events, 1, [] {}, &cuts);
  EXPECT_EQ(first_lines(problems, 10), "") << problems.size() << " problems in " << cuts << " cuts";
  EXPECT_GE(cuts, 200);
  RecordProperty("cut_points", cuts);
  printf("power cuts: %d (%lld writes and syncs, each cut clean and torn)\n", cuts,
         static_cast<long long>(uncut.events));
}

// The same day on a connection that syncs only at checkpoints, as the
// contest file did before: acknowledged writes vanish, which shows the cuts
// can find a write that was answered before it reached the disk.
TEST_F(PowerCut, ACommitNotSyncedBeforeItsAnswerIsFound) {
  auto normal_sync = [] {
    Statement pragma("PRAGMA synchronous = NORMAL;");
    pragma.step();
  };
  Outcome uncut = day_with_cut(0, false, normal_sync);
  EXPECT_EQ(first_lines(uncut.problems, 10), "");
  int cuts = 0;
  std::vector<std::string> problems = cut_everywhere(uncut.events, 7, normal_sync, &cuts);
  size_t lost = 0;
  for (const std::string& problem : problems)
    lost += problem.find("was acknowledged but reads") != std::string::npos;
  EXPECT_GT(lost, 0u) << cuts << " cuts";
}

}  // namespace
