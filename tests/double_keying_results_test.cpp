// Double keying through the command table, as the page sends it: three
// judging cards keyed twice, one with a digit keyed differently. Every
// reader of results (individual scores, rankings, score sheets, the CSV
// export) counts the verified cards only, before and after the dispute is
// settled by a third keying.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_table.h"
#include "store/sentences.h"
#include "tests/test_support.h"

namespace {

class DoubleKeyingResults : public ::testing::Test {
 protected:
  void SetUp() override {
    initialize_functions(table);
    // Ann, Bob and Cy (1011 to 1013) in team Blue; two classes judged 1234
    // with cuts 253 (1234 scores 50, 2134 48, 1243 47, 2143 45, 1324 45,
    // 4321 15).
    for (const auto& [command, argument] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"save_division", {"none", "Junior", "3"}},
             {"save_team", {"none", "1000", "Blue", "Team", ""}},
             {"call_save_contestant", {"none", "1010", "Ann"}},
             {"call_save_contestant", {"none", "1010", "Bob"}},
             {"call_save_contestant", {"none", "1010", "Cy"}},
             {"save_class_type", {"none", "Cattle"}},
             {"save_class", {"none", "1", "Angus", "1234", "253"}},
             {"save_class", {"none", "1", "Hereford", "1234", "253"}},
             {"save_double_keying", {"on"}},
         })
      ASSERT_EQ(run(command, fields(argument)), "") << command;
  }
  std::string run(const std::string& command, const std::string& argument) {
    return run_command(table, command + ":" + argument);
  }
  std::string key(const std::string& contestant, const std::string& angus, const std::string& hereford) {
    return run("save_judging_card", fields({contestant, "1", angus, "2", hereford}));
  }
  // Individual scores as "contestant class placing score".
  std::vector<std::string> scores() {
    const std::vector<std::string> listed = split_listing(run("fetch_indiv_scores", ""));
    std::vector<std::string> rows;
    for (size_t i = 0; i + 8 <= listed.size(); i += 8)
      rows.push_back(listed[i + 1] + " " + listed[i + 3] + " " + listed[i + 4] + " " + listed[i + 5]);
    return rows;
  }
  // The Junior overall ranking as "name score".
  std::vector<std::string> overall() {
    const std::vector<std::string> listed = split_listing(run("fetch_indiv_rankings", ""));
    std::vector<std::string> rows;
    for (size_t i = 0; i + 6 <= listed.size(); i += 6)
      if (listed[i] == "Junior" && listed[i + 1] == "Overall") rows.push_back(listed[i + 4] + " " + listed[i + 3]);
    return rows;
  }
  // Score sheet rows that carry a placing.
  size_t sheet_placings() {
    const std::vector<std::string> listed = split_listing(run("fetch_score_sheets", ""));
    size_t placed = 0;
    for (size_t i = 0; i + 13 <= listed.size(); i += 13)
      if (!listed[i + 9].empty()) ++placed;
    return placed;
  }
  std::string exported_scores() {
    const std::string folder = run("export_results", "");
    std::ifstream file(std::filesystem::u8path(folder) / "individual-scores.csv", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  OpenContest contest;
  CommandTable table;
};

TEST_F(DoubleKeyingResults, OnlyVerifiedCardsCountBeforeAndAfterADispute) {
  // The first keying of each card counts for nothing.
  EXPECT_EQ(key("1011", "1234", "2134"), card_keyed_once(1011));
  EXPECT_EQ(key("1012", "1243", "2143"), card_keyed_once(1012));
  EXPECT_EQ(key("1013", "1324", "4321"), card_keyed_once(1013));
  EXPECT_EQ(scores(), std::vector<std::string>{});
  EXPECT_EQ(sheet_placings(), 0u);

  // The second: two agree, one has a digit wrong in the second class.
  EXPECT_EQ(key("1011", "1234", "2134"), card_verified(1011));
  EXPECT_EQ(key("1012", "1243", "2143"), card_verified(1012));
  EXPECT_EQ(key("1013", "1324", "4312"), card_keyings_differ(1013, {2}));
  EXPECT_EQ(run("fetch_card_keyings", ""),
            fields({"1011", "verified", "1012", "verified", "1013", "in dispute"}));
  const std::vector<std::string> verified = {"1011 1 1234 50", "1011 2 2134 48", "1012 1 1243 47",
                                             "1012 2 2143 45"};
  EXPECT_EQ(scores(), verified);
  EXPECT_EQ(overall(), (std::vector<std::string>{"Ann 98", "Bob 92"}));
  EXPECT_EQ(sheet_placings(), 4u);
  std::string csv = exported_scores();
  EXPECT_NE(csv.find("Bob,1012,Hereford,2,2143,45"), std::string::npos) << csv;
  EXPECT_EQ(csv.find(",1013,"), std::string::npos) << csv;

  // The paper card says 4321: the third keying agrees with the first.
  EXPECT_EQ(key("1013", "1324", "4321"), card_verified(1013));
  std::vector<std::string> all = verified;
  all.insert(all.end(), {"1013 1 1324 45", "1013 2 4321 15"});
  EXPECT_EQ(scores(), all);
  EXPECT_EQ(overall(), (std::vector<std::string>{"Ann 98", "Bob 92", "Cy 60"}));
  EXPECT_EQ(sheet_placings(), 6u);
  csv = exported_scores();
  EXPECT_NE(csv.find("Cy,1013,Hereford,2,4321,15"), std::string::npos) << csv;
}

}  // namespace
