#include "cards/card_commands.h"

#include <gtest/gtest.h>

#include "store/database.h"
#include "store/judges_code.h"
#include "tests/test_support.h"

namespace {

// The address the card server puts first in a write's fields.
const char kPhone[] = "127.0.0.2";

const char kBadNumber[] = "ERROR:A number in this request is not valid.";
const char kOldTime[] = "2000-01-01 00:00:00";

// A refused write's answer: "false" and why.
std::string refused(const std::string& reason) { return fields({"false", reason}); }
const char kNoContestant[] = "There is no contestant with this number.";
const char kNoClass[] = "There is no class with this number.";
const char kNoPlacing[] = "There is no placing yet for this contestant and class.";
const char kReasonsStored[] = "A reasons score is already stored for this contestant and class.";
const char kOtherPhonesPlacing[] =
    "A placing is already stored for this contestant and class. See the contest office if this "
    "is not yours.";
const char kNotACardNumber[] = "A number in this request is not valid.";
const char kCodeSentence[] = "Enter the judges' code from the contest office.";

// A Reasons Card request's argument as the card server builds it: the
// address, the code the phone sent, then the phone's fields.
std::string judged(const std::string& address, const std::string& code,
                   const std::vector<std::string>& parts) {
  std::vector<std::string> all{address, code};
  all.insert(all.end(), parts.begin(), parts.end());
  return fields(all);
}
// With the contest's own code.
std::string judged(const std::string& address, const std::vector<std::string>& parts) {
  return judged(address, fetch_judges_code(""), parts);
}

// Contestant 1011 "Ann" (and 1012 "Ben") in team 1010, classes 1 "Steers"
// and 2 "Heifers".
class CardCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    exec_sql("INSERT INTO divisions (id, name, team_size) VALUES (1, 'Senior', 4)");
    exec_sql("INSERT INTO teams (division_no, name, type) VALUES (1000, 'Reds', 'Team')");
    exec_sql("INSERT INTO contestants (team_no, name) VALUES (1010, 'Ann')");
    exec_sql("INSERT INTO contestants (team_no, name) VALUES (1010, 'Ben')");
    exec_sql("INSERT INTO class_types (name) VALUES ('Beef')");
    exec_sql("INSERT INTO classes (type_id, name, placing, cuts, timestamp) "
             "VALUES (1, 'Steers', 1234, 323, '2000-01-01 00:00:00')");
    exec_sql("INSERT INTO classes (type_id, name, placing, cuts, timestamp) "
             "VALUES (1, 'Heifers', 4321, 323, '2000-01-01 00:00:00')");
  }
  std::string placings() {
    return query_text("SELECT group_concat(contestant_no || '/' || class_id || '=' || placing || "
                      "'/' || ifnull(reasons_score, '-'), ' ') FROM placings");
  }
  OpenContest contest;
};

TEST_F(CardCommandsTest, LookUpsAnswerNamesWithEmptyFieldsForUnknownNumbers) {
  exec_sql("INSERT INTO placings (class_id, contestant_no, placing, timestamp) "
           "VALUES (2, 1011, 3142, '2000-01-01 00:00:00')");
  struct Case {
    std::string argument, names, names_and_placing;
  } cases[] = {
      {fields({"1011", "1"}), fields({"Ann", "Steers"}), fields({"Ann", "Steers", ""})},
      {fields({"1011", "2"}), fields({"Ann", "Heifers"}), fields({"Ann", "Heifers", "3142"})},
      {fields({"1019", "1"}), fields({"", "Steers"}), fields({"", "Steers", ""})},
      {fields({"1012", "9"}), fields({"Ben", ""}), fields({"Ben", "", ""})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(fetch_card_names(c.argument), c.names);
    std::string argument = fields({kPhone, fetch_judges_code(""), c.argument});
    EXPECT_EQ(fetch_card_names_and_placing(argument), c.names_and_placing);
  }
}

// Without the contest's code the Reasons Card reads nothing, stores nothing,
// and the log says why; the Placing Card needs no code.
TEST_F(CardCommandsTest, TheReasonsCardNeedsTheJudgesCode) {
  exec_sql("INSERT INTO placings (class_id, contestant_no, placing, timestamp) "
           "VALUES (2, 1011, 3142, '2000-01-01 00:00:00')");
  std::string code = fetch_judges_code("");
  ASSERT_EQ(code.size(), 6u);
  std::string other = code == "000000" ? "000001" : "000000";
  for (const std::string& wrong : {std::string(), other, code + "0", code.substr(1), " " + code}) {
    SCOPED_TRACE(wrong);
    EXPECT_EQ(fetch_card_names_and_placing(judged(kPhone, wrong, {"1011", "2"})), kJudgesCodeRefused);
    EXPECT_EQ(save_card_reasons(judged(kPhone, wrong, {"1011", "2", "40"})), kJudgesCodeRefused);
    EXPECT_EQ(save_card_reasons_batch({judged(kPhone, wrong, {"1011", "2", "40"})}),
              std::vector<std::string>{kJudgesCodeRefused});
  }
  EXPECT_EQ(fetch_card_names_and_placing(""), kJudgesCodeRefused);
  EXPECT_EQ(placings(), "1011/2=3142/-");
  EXPECT_EQ(query_text("SELECT COUNT(*) FROM card_log WHERE outcome = 'refused' AND reason = '" +
                       std::string("Enter the judges'' code from the contest office.") + "'"),
            "16");
  EXPECT_EQ(query_text("SELECT address || ' ' || kind || ' ' || contestant || '/' || class_id || "
                       "'=' || value FROM card_log ORDER BY id LIMIT 1"),
            "127.0.0.2 reasons 1011/2=");

  EXPECT_EQ(fetch_card_names_and_placing(judged(kPhone, code, {"1011", "2"})),
            fields({"Ann", "Heifers", "3142"}));
  EXPECT_EQ(save_card_reasons(judged(kPhone, code, {"1011", "2", "40"})), "true");
  EXPECT_EQ(save_card_placing(fields({kPhone, "1011", "1", "1234"})), "true");
  EXPECT_EQ(placings(), "1011/2=3142/40 1011/1=1234/-");

  // A new code: the old one is refused from then on.
  std::string renewed = renew_judges_code("");
  EXPECT_EQ(fetch_judges_code(""), renewed);
  if (renewed != code) {
    EXPECT_EQ(fetch_card_names_and_placing(judged(kPhone, code, {"1011", "2"})), kJudgesCodeRefused);
  }
  EXPECT_EQ(fetch_card_names_and_placing(judged(kPhone, renewed, {"1011", "2"})),
            fields({"Ann", "Heifers", "3142"}));
  EXPECT_EQ(kJudgesCodeRefused, std::string("ERROR:") + kCodeSentence);
}

TEST_F(CardCommandsTest, APlacingIsStoredOnceAndNeverChangedByACard) {
  EXPECT_EQ(save_card_placing(fields({kPhone, "1011", "1", "4321"})), "true");
  // The phone that stored it hears its digits; any other phone does not.
  EXPECT_EQ(save_card_placing(fields({kPhone, "1011", "1", "1234"})),
            refused("A placing is already stored for this class: 4321. See the contest office if "
                    "this is not yours."));
  EXPECT_EQ(save_card_placing(fields({"127.0.0.3", "1011", "1", "1234"})), refused(kOtherPhonesPlacing));
  EXPECT_EQ(save_card_placing(fields({kPhone, "1012", "1", "0"})), "true");
  EXPECT_EQ(save_card_placing(fields({kPhone, "1012", "1", "0"})),
            refused("A placing is already stored for this class: 0. See the contest office if "
                    "this is not yours."));
  EXPECT_EQ(placings(), "1011/1=4321/- 1012/1=0/-");
  EXPECT_NE(query_text("SELECT timestamp FROM placings WHERE contestant_no = 1011"), "");
  // Unknown contestant or class: the foreign keys refuse, and the answer says which.
  EXPECT_EQ(save_card_placing(fields({kPhone, "1019", "1", "1234"})), refused(kNoContestant));
  EXPECT_EQ(save_card_placing(fields({kPhone, "1011", "9", "1234"})), refused(kNoClass));
  EXPECT_EQ(save_card_placing(fields({kPhone, "1019", "9", "1234"})), refused(kNoContestant));
  EXPECT_EQ(placings(), "1011/1=4321/- 1012/1=0/-");
  // A placing the organiser typed was stored by no phone.
  exec_sql("INSERT INTO placings (class_id, contestant_no, placing, timestamp) "
           "VALUES (2, 1011, 2143, '2000-01-01 00:00:00')");
  EXPECT_EQ(save_card_placing(fields({kPhone, "1011", "2", "1234"})), refused(kOtherPhonesPlacing));
}

TEST_F(CardCommandsTest, AReasonsScoreNeedsThePlacingAndIsGivenOnce) {
  EXPECT_EQ(save_card_reasons(judged(kPhone, {"1011", "1", "45"})), refused(kNoPlacing));
  exec_sql("INSERT INTO placings (class_id, contestant_no, placing, timestamp) "
           "VALUES (1, 1011, 1234, '2000-01-01 00:00:00')");
  EXPECT_EQ(save_card_reasons(judged(kPhone, {"1011", "1", "45"})), "true");
  EXPECT_EQ(save_card_reasons(judged(kPhone, {"1011", "1", "30"})), refused(kReasonsStored));
  EXPECT_EQ(save_card_reasons(judged(kPhone, {"1019", "1", "30"})), refused(kNoContestant));
  EXPECT_EQ(save_card_reasons(judged(kPhone, {"1011", "9", "30"})), refused(kNoClass));
  EXPECT_EQ(placings(), "1011/1=1234/45");
  // The new timestamp makes the next scoring pass rescore the row.
  EXPECT_NE(query_text("SELECT timestamp FROM placings"), kOldTime);
}

TEST_F(CardCommandsTest, FieldsThatACardCannotSendAreRefusedAndChangeNothing) {
  exec_sql("INSERT INTO placings (class_id, contestant_no, placing, timestamp) "
           "VALUES (2, 1011, 1234, '2000-01-01 00:00:00')");
  const std::string good_placings[] = {"0", "1234", "4321", "2413"};
  // Digits a placing never has, and texts that are no number at all.
  const std::string bad_placings[] = {"", "1123", "123", "12345", "5123", "0123", "00", "9999"};
  const std::string not_numbers[] = {"-0", "+1234", " 1234", "1234 ", "12.4", "abcd"};
  const std::string good_reasons[] = {"0", "7", "10", "49", "50"};
  const std::string bad_reasons[] = {"", "51", "99", "100", "05", "00"};
  const std::string not_scores[] = {"-1", "+5", "5.0", " 5", "5 ", "x", "4294967296"};
  for (const std::string& placing : bad_placings) {
    SCOPED_TRACE("placing " + placing);
    EXPECT_EQ(save_card_placing(fields({kPhone, "1011", "1", placing})), refused("Not a valid placing."));
  }
  for (const std::string& placing : not_numbers) {
    SCOPED_TRACE("placing " + placing);
    EXPECT_EQ(save_card_placing(fields({kPhone, "1011", "1", placing})), refused(kNotACardNumber));
  }
  for (const std::string& score : bad_reasons) {
    SCOPED_TRACE("reasons " + score);
    EXPECT_EQ(save_card_reasons(judged(kPhone, {"1011", "2", score})),
              refused("Not a valid reasons score."));
  }
  for (const std::string& score : not_scores) {
    SCOPED_TRACE("reasons " + score);
    EXPECT_EQ(save_card_reasons(judged(kPhone, {"1011", "2", score})), refused(kNotACardNumber));
  }
  EXPECT_EQ(placings(), "1011/2=1234/-");
  EXPECT_EQ(query_text("SELECT timestamp FROM placings"), kOldTime);

  // Each accepted form, on a fresh row.
  for (const std::string& placing : good_placings) {
    SCOPED_TRACE("placing " + placing);
    exec_sql("DELETE FROM placings");
    EXPECT_EQ(save_card_placing(fields({kPhone, "1011", "1", placing})), "true");
  }
  for (const std::string& score : good_reasons) {
    SCOPED_TRACE("reasons " + score);
    exec_sql("UPDATE placings SET reasons_score = NULL");
    EXPECT_EQ(save_card_reasons(judged(kPhone, {"1011", "1", score})), "true");
    EXPECT_EQ(query_text("SELECT reasons_score FROM placings"), score);
  }
}

TEST_F(CardCommandsTest, NumbersThatAreNotCardNumbersGiveFalseOrAnError) {
  struct Case {
    std::string contestant, class_id;
  } cases[] = {{"abc", "1"},  {"1011", "x"},  {"-1011", "1"}, {"+1011", "1"},
               {"01011", "1"}, {"1011", "01"}, {"0", "1"},     {"1011", "0"},
               {"1011 ", "1"}, {" 1011", "1"}, {"", "1"},      {"1011", ""},
               {"2147483648", "1"}, {"99999999999", "1"}, {"1011.0", "1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contestant + "/" + c.class_id);
    EXPECT_EQ(answer_of(fetch_card_names, fields({c.contestant, c.class_id})), kBadNumber);
    EXPECT_EQ(answer_of(fetch_card_names_and_placing, judged(kPhone, {c.contestant, c.class_id})),
              kBadNumber);
    EXPECT_EQ(save_card_placing(fields({kPhone, c.contestant, c.class_id, "1234"})),
              refused(kNotACardNumber));
    EXPECT_EQ(save_card_reasons(judged(kPhone, {c.contestant, c.class_id, "40"})),
              refused(kNotACardNumber));
  }
  // Too few fields, an empty argument included, and too many: the same
  // sentence for every command.
  for (const std::vector<std::string>& parts : std::vector<std::vector<std::string>>{
           {}, {"1011"}, {"1011", "1"}, {"1011", "1", "40", "x"}}) {
    std::vector<std::string> placing{kPhone};
    placing.insert(placing.end(), parts.begin(), parts.end());
    SCOPED_TRACE(fields(placing));
    if (parts.size() != 2) {
      EXPECT_EQ(answer_of(fetch_card_names, fields(parts)), kBadNumber);
      EXPECT_EQ(answer_of(fetch_card_names_and_placing, judged(kPhone, parts)), kBadNumber);
    }
    if (parts.size() != 3) {
      EXPECT_EQ(save_card_placing(fields(placing)), refused(kNotACardNumber));
      EXPECT_EQ(save_card_reasons(judged(kPhone, parts)), refused(kNotACardNumber));
    }
  }
  // Without the address the fields are one short.
  EXPECT_EQ(save_card_placing(fields({"1011", "1", "1234"})), refused(kNotACardNumber));
  EXPECT_EQ(save_card_placing(""), refused(kNotACardNumber));
  EXPECT_EQ(save_card_reasons(""), kJudgesCodeRefused);
  EXPECT_EQ(answer_of(fetch_card_names, ""), kBadNumber);
  EXPECT_EQ(placings(), "");
}

// The log as "address kind contestant/class=value outcome" rows, oldest first.
std::string card_log() {
  return query_text("SELECT group_concat(address || ' ' || kind || ' ' || ifnull(contestant, '') || "
                    "'/' || ifnull(class_id, '') || '=' || value || ' ' || outcome, '; ') "
                    "FROM (SELECT * FROM card_log ORDER BY id)");
}
// The reasons the log gives, oldest first, "-" for a stored write.
std::string logged_reasons() {
  return query_text("SELECT group_concat(CASE WHEN reason = '' THEN '-' ELSE reason END, ' | ') "
                    "FROM (SELECT * FROM card_log ORDER BY id)");
}

TEST_F(CardCommandsTest, EveryWriteIsLoggedStoredOrRefusedWithItsReason) {
  const std::string other_phone = refused(kOtherPhonesPlacing);
  const struct {
    const char* command;
    std::string argument, answer, logged, reason;
  } cases[] = {
      {"placing", fields({"127.0.0.9", "1011", "1", "2143"}), "true", "127.0.0.9 placing 1011/1=2143 stored", "-"},
      {"placing", fields({"127.0.0.2", "1011", "1", "1234"}), other_phone, "127.0.0.2 placing 1011/1=1234 refused", kOtherPhonesPlacing},
      {"reasons", judged("127.0.0.2", {"1011", "1", "45"}), "true", "127.0.0.2 reasons 1011/1=45 stored", "-"},
      {"reasons", judged("127.0.0.9", {"1011", "1", "3"}), refused(kReasonsStored), "127.0.0.9 reasons 1011/1=3 refused", kReasonsStored},
      {"reasons", judged("127.0.0.9", {"1012", "1", "3"}), refused(kNoPlacing), "127.0.0.9 reasons 1012/1=3 refused", kNoPlacing},
      {"reasons", judged("127.0.0.9", "1", {"1012", "1", "3"}), kJudgesCodeRefused, "127.0.0.9 reasons 1012/1=3 refused", kCodeSentence},
      {"placing", fields({"127.0.0.2", "1011", "2", "1123"}), refused("Not a valid placing."), "127.0.0.2 placing 1011/2=1123 refused", "Not a valid placing."},
      {"placing", fields({"127.0.0.2", "1019", "1", "1234"}), refused(kNoContestant), "127.0.0.2 placing 1019/1=1234 refused", kNoContestant},
      {"placing", fields({"127.0.0.2", "1011", "7", "1234"}), refused(kNoClass), "127.0.0.2 placing 1011/7=1234 refused", kNoClass},
      // Garbage: numbers that are not card numbers log as empty, the value as sent.
      {"placing", fields({"127.0.0.2", "01011", "x", "<i>"}), refused(kNotACardNumber), "127.0.0.2 placing /=<i> refused", kNotACardNumber},
      {"reasons", judged("127.0.0.2", {"1011"}), refused(kNotACardNumber), "127.0.0.2 reasons 1011/= refused", kNotACardNumber},
      {"placing", "", refused(kNotACardNumber), " placing /= refused", kNotACardNumber},
  };
  std::string expected, reasons;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    bool placing = std::string(c.command) == "placing";
    EXPECT_EQ(placing ? save_card_placing(c.argument) : save_card_reasons(c.argument), c.answer);
    expected += (expected.empty() ? "" : "; ") + c.logged;
    reasons += (reasons.empty() ? "" : " | ") + c.reason;
    EXPECT_EQ(card_log(), expected);
    EXPECT_EQ(logged_reasons(), reasons);
  }
  EXPECT_EQ(placings(), "1011/1=2143/45");
}

TEST_F(CardCommandsTest, AWriteWhoseLogRowFailsIsUndoneAndAnsweredFalse) {
  // The log table gone behind the host's back: the row cannot be written.
  exec_sql("DROP TABLE card_log");
  EXPECT_EQ(save_card_placing(fields({kPhone, "1011", "1", "2143"})), "false");
  EXPECT_EQ(placings(), "");
  exec_sql("INSERT INTO placings (class_id, contestant_no, placing, timestamp) "
           "VALUES (1, 1011, 1234, '2000-01-01 00:00:00')");
  EXPECT_EQ(save_card_reasons(judged(kPhone, {"1011", "1", "45"})), "false");
  EXPECT_EQ(save_card_placing_batch({fields({kPhone, "1011", "2", "2143"}), fields({kPhone, "1012", "2", "2143"})}),
            (std::vector<std::string>{"false", "false"}));
  EXPECT_EQ(placings(), "1011/1=1234/-");
}

TEST_F(CardCommandsTest, AFullFileStoresNeitherThePlacingNorItsLogRow) {
  // No page may be added, as on a full disk; refused writes then fill the
  // file's last free space with log rows.
  exec_sql("PRAGMA max_page_count = " + query_text("PRAGMA page_count;"));
  std::string garbage = fields({kPhone, "1011", "1", std::string(40, '9')});
  std::string logged, previous;
  for (int i = 0; i < 5000; ++i) {
    EXPECT_NE(save_card_placing(garbage), "true");
    previous = logged;
    logged = query_text("SELECT COUNT(*) FROM card_log");
    if (logged == previous) break;
  }
  ASSERT_EQ(logged, previous) << "the file never filled";
  // A refusal's row holds its reason, so a stored card's row is smaller:
  // the last free bytes go to the smallest row the log takes.
  for (int i = 0; i < 5000; ++i) {
    try {
      Statement filler("INSERT INTO card_log (time, address, kind, value, outcome) "
                       "VALUES ('', '', 'placing', '', 'stored');");
      filler.step();
    } catch (const DatabaseFailure&) {
      break;
    }
  }
  logged = query_text("SELECT COUNT(*) FROM card_log");
  EXPECT_EQ(save_card_placing(fields({kPhone, "1011", "1", "2143"})), "false");
  EXPECT_EQ(save_card_placing_batch({fields({kPhone, "1011", "1", "2143"}), fields({kPhone, "1012", "1", "2143"})}),
            (std::vector<std::string>{"false", "false"}));
  EXPECT_EQ(placings(), "");
  EXPECT_EQ(query_text("SELECT COUNT(*) FROM card_log"), logged);
}

// Writes that waited in the queue together are stored in one transaction,
// but each phone hears what it would have heard had they run in turn, and
// the log reads the same.
TEST_F(CardCommandsTest, ABatchAnswersAndLogsAsTheWritesOneAfterAnother) {
  const struct {
    std::string argument, answer, logged;
  } placing_cases[] = {
      {fields({"127.0.0.9", "1011", "1", "2143"}), "true", "127.0.0.9 placing 1011/1=2143 stored"},
      {fields({"127.0.0.2", "1011", "1", "1234"}), refused(kOtherPhonesPlacing), "127.0.0.2 placing 1011/1=1234 refused"},
      {fields({"127.0.0.9", "1011", "1", "1234"}),
       refused("A placing is already stored for this class: 2143. See the contest office if this is not yours."),
       "127.0.0.9 placing 1011/1=1234 refused"},
      {fields({"127.0.0.2", "1012", "1", "0"}), "true", "127.0.0.2 placing 1012/1=0 stored"},
      {fields({"127.0.0.2", "1019", "1", "1234"}), refused(kNoContestant), "127.0.0.2 placing 1019/1=1234 refused"},
      {fields({"127.0.0.2", "01011", "x", "<i>"}), refused(kNotACardNumber), "127.0.0.2 placing /=<i> refused"},
      {fields({"127.0.0.2", "1011", "2", "1123"}), refused("Not a valid placing."), "127.0.0.2 placing 1011/2=1123 refused"},
      {fields({"127.0.0.2", "1011", "2", "3142"}), "true", "127.0.0.2 placing 1011/2=3142 stored"},
  }, reasons_cases[] = {
      {judged("127.0.0.2", {"1011", "1", "45"}), "true", "127.0.0.2 reasons 1011/1=45 stored"},
      {judged("127.0.0.9", {"1011", "1", "3"}), refused(kReasonsStored), "127.0.0.9 reasons 1011/1=3 refused"},
      {judged("127.0.0.9", {"1012", "2", "3"}), refused(kNoPlacing), "127.0.0.9 reasons 1012/2=3 refused"},
      {judged("127.0.0.9", "", {"1012", "1", "50"}), kJudgesCodeRefused, "127.0.0.9 reasons 1012/1=50 refused"},
      {judged("127.0.0.9", {"1012", "1", "51"}), refused("Not a valid reasons score."), "127.0.0.9 reasons 1012/1=51 refused"},
      {judged("127.0.0.9", {"1012", "1", "50"}), "true", "127.0.0.9 reasons 1012/1=50 stored"},
  };
  std::string logged;
  auto run = [&](const auto& cases, const auto& batch) {
    std::vector<std::string> arguments, answers;
    for (const auto& c : cases) {
      arguments.push_back(c.argument);
      answers.push_back(c.answer);
      logged += (logged.empty() ? "" : "; ") + c.logged;
    }
    EXPECT_EQ(batch(arguments), answers);
  };
  run(placing_cases, save_card_placing_batch);
  run(reasons_cases, save_card_reasons_batch);
  EXPECT_EQ(card_log(), logged);
  EXPECT_EQ(placings(), "1011/1=2143/45 1012/1=0/50 1011/2=3142/-");
}

// When the engine undoes a batch's whole transaction by itself, the
// writes before it are gone: each must then be run again, not answered
// "true" from the undone transaction.
TEST_F(CardCommandsTest, ABatchTheEngineUndoesRunsEachWriteOnItsOwn) {
  exec_sql("CREATE TRIGGER undo_all BEFORE INSERT ON placings WHEN NEW.contestant_no = 1012 "
           "BEGIN SELECT RAISE(ROLLBACK, 'undone'); END");
  EXPECT_EQ(save_card_placing_batch({fields({kPhone, "1011", "1", "2143"}), fields({kPhone, "1012", "1", "2143"}),
                                fields({kPhone, "1011", "2", "2143"})}),
            (std::vector<std::string>{"true", "false", "true"}));
  EXPECT_EQ(placings(), "1011/1=2143/- 1011/2=2143/-");
  EXPECT_EQ(card_log(), "127.0.0.2 placing 1011/1=2143 stored; 127.0.0.2 placing 1012/1=2143 refused; "
                        "127.0.0.2 placing 1011/2=2143 stored");
}

TEST(CardCommandsWithoutContest, LookUpsAnswerAnErrorAndWritesFalse) {
  EXPECT_EQ(fetch_card_names(fields({"1011", "1"})), "ERROR:A contest is not open.");
  EXPECT_EQ(fetch_card_names_and_placing(fields({kPhone, "123456", "1011", "1"})),
            "ERROR:A contest is not open.");
  EXPECT_EQ(save_card_placing(fields({kPhone, "1011", "1", "1234"})), "false");
  EXPECT_EQ(save_card_reasons(fields({kPhone, "123456", "1011", "1", "40"})), "false");
  EXPECT_EQ(save_card_placing_batch({fields({kPhone, "1011", "1", "1234"})}), std::vector<std::string>{"false"});
  EXPECT_EQ(save_card_reasons_batch({fields({kPhone, "1011", "1", "40"}), ""}),
            (std::vector<std::string>{"false", "false"}));
}

}  // namespace
