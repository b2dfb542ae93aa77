#include "store/judging_cards.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/sentences.h"
#include "commands/sentences.h"
#include "store/card_log.h"
#include "store/database.h"
#include "store/placings.h"
#include "store/sentences.h"
#include "tests/store_test_helpers.h"
#include "tests/test_support.h"

namespace {

// Contestants 1011 Ann, 1012 Bo, 1013 Cy in team 1010; classes 1 Heifers,
// 2 Gilts and 3 Steers.
void make_contestants_and_classes() {
  make_three_contestants();
  for (const char* name : {"Heifers", "Gilts", "Steers"}) make_class(name);
}

// A card's argument: the contestant, then class and placing pairs.
std::string card(const std::string& contestant, const std::vector<std::string>& pairs) {
  std::vector<std::string> parts = {contestant};
  parts.insert(parts.end(), pairs.begin(), pairs.end());
  return fields(parts);
}

// The contestant's stored placings as "class:placing" in class order.
std::string stored(int contestant) {
  return query_text("SELECT group_concat(class_id || ':' || placing, ' ') FROM (SELECT class_id, "
                    "placing FROM placings WHERE contestant_no = " + std::to_string(contestant) +
                    " ORDER BY class_id);");
}

std::string keyings_waiting() { return query_text("SELECT COUNT(DISTINCT keying) FROM card_keyings;"); }

class JudgingCards : public ::testing::Test {
 protected:
  void SetUp() override { make_contestants_and_classes(); }
  OpenContest contest;
};

TEST_F(JudgingCards, WithSingleKeyingACardCountsAtOnceAndIsLoggedAsTheOrganisers) {
  EXPECT_EQ(fetch_double_keying(""), "off");
  // An empty class is not on the card: class 3 keeps what it holds.
  exec_sql("INSERT INTO placings (class_id, contestant_no, placing, reasons_score, timestamp) "
           "VALUES (3, 1011, 2143, 40, '2024-01-01 00:00:00');");
  EXPECT_EQ(answer_of(save_judging_card, card("1011", {"1", "1234", "2", "0", "3", ""})), "");
  EXPECT_EQ(stored(1011), "1:1234 2:0 3:2143");
  EXPECT_EQ(query_text("SELECT reasons_score FROM placings WHERE class_id = 3;"), "40");
  // The log says who: no address, a placing, stored.
  EXPECT_EQ(fetch_card_log(""), fields({query_text("SELECT time FROM card_log WHERE id = 2;"), "",
                                        "placing", "1011", "2", "0", "stored", "",
                                        query_text("SELECT time FROM card_log WHERE id = 1;"), "",
                                        "placing", "1011", "1", "1234", "stored", ""}));
  // The organiser's entry is no phone's: the Reasons Card tells its digits to none.
  EXPECT_EQ(address_that_stored("placing", 1011, 1), "");
  EXPECT_EQ(keyings_waiting(), "0");
  EXPECT_EQ(fetch_card_keyings(""), "");
}

TEST_F(JudgingCards, RefusedCardsWriteNothing) {
  exec_sql("INSERT INTO placings (class_id, contestant_no, placing, timestamp) "
           "VALUES (1, 1012, 4321, '2024-01-01 00:00:00');");
  const struct {
    const char* why;
    std::string argument;
    std::string answer;
  } cases[] = {
      {"no placing at all", card("1011", {"1", "", "2", ""}), kEmptyJudgingCard},
      {"no classes", "1011", kEmptyJudgingCard},
      {"a class twice", card("1011", {"1", "1234", "1", "4321"}), kClassTwiceOnCard},
      {"a class twice, once empty", card("1011", {"1", "1234", "1", ""}), kClassTwiceOnCard},
      {"no such contestant", card("1099", {"1", "1234"}),
       consistency_error(refusal::kNoSuchContestant)},
      {"no such class", card("1011", {"1", "1234", "9", "1234"}),
       consistency_error(refusal::kNoSuchClass)},
      {"not a placing", card("1011", {"1", "1234", "2", "1123"}),
       std::string("ERROR:") + kNotAPlacing},
      {"a pair cut short", card("1011", {"1", "1234", "2"}), std::string("ERROR:") + kNotANumber},
      {"no contestant", card("", {"1", "1234"}), std::string("ERROR:") + kNotANumber},
      // Class 1 holds another placing: the whole card waits for a yes.
      {"another stored placing", card("1012", {"2", "1234", "1", "1234"}),
       card_holds_other_placings(1012, {1})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string before = contest_snapshot();
    EXPECT_EQ(answer_of(save_judging_card, c.argument), c.answer);
    EXPECT_EQ(contest_snapshot(), before);
    EXPECT_EQ(query_text("SELECT COUNT(*) FROM card_log;"), "0");
  }
  EXPECT_EQ(card_holds_other_placings(1012, {1, 3}),
            "Contestant 1012 already has another placing in classes 1 and 3. Compare it with "
            "the card, then replace it or correct the card.");
}

TEST_F(JudgingCards, AStoredPlacingIsReplacedOnlyWhenTheOrganiserSaysSo) {
  // A phone's placing, with its reasons score and its stored scores.
  ASSERT_TRUE(insert_card_placing(1, 1011, 4321));
  ASSERT_TRUE(set_card_reasons(1, 1011, 35));
  store_placing_scores({{1, 15, 50}});
  const std::string replacing = card("1011", {"1", "1234", "2", "2143"});
  EXPECT_EQ(answer_of(save_judging_card, replacing), card_holds_other_placings(1011, {1}));
  EXPECT_EQ(stored(1011), "1:4321");
  // The same placing again is no conflict.
  EXPECT_EQ(answer_of(save_judging_card, card("1012", {"1", "4321"})), "");
  EXPECT_EQ(answer_of(replace_judging_card, replacing), "");
  EXPECT_EQ(stored(1011), "1:1234 2:2143");
  // The reasons score stays with its class; the old score is no longer trusted.
  EXPECT_EQ(query_text("SELECT reasons_score || '|' || IFNULL(placing_score, '-') FROM placings "
                       "WHERE class_id = 1 AND contestant_no = 1011;"),
            "35|-");
  // An unchanged placing keeps its scores and time.
  store_placing_scores({{1, 50, 85}});
  const std::string time = query_text("SELECT timestamp FROM placings WHERE id = 1;");
  EXPECT_EQ(answer_of(save_judging_card, card("1011", {"1", "1234"})), "");
  EXPECT_EQ(query_text("SELECT placing_score || '|' || timestamp FROM placings WHERE id = 1;"),
            "50|" + time);
}

TEST_F(JudgingCards, ACardIsWrittenWholeOrNotAtAll) {
  // The file refuses the card's second class, after its first was written.
  exec_sql("CREATE TEMP TRIGGER refuse_gilts BEFORE INSERT ON main.placings WHEN NEW.class_id = 2 "
           "BEGIN SELECT RAISE(ABORT, 'no gilts'); END;");
  const std::string before = contest_snapshot();
  EXPECT_EQ(answer_of(save_judging_card, card("1011", {"1", "1234", "2", "4321"})),
            kConsistencyError);
  EXPECT_EQ(contest_snapshot(), before);
  EXPECT_EQ(query_text("SELECT COUNT(*) FROM card_log;"), "0");
  exec_sql("DROP TRIGGER temp.refuse_gilts;");
  EXPECT_EQ(answer_of(save_judging_card, card("1011", {"1", "1234", "2", "4321"})), "");
}

// Keyings of one card with double keying on, in order, and what each answers.
struct Keying {
  std::vector<std::string> pairs;
  std::string answer;
  const char* state;   // fetch_card_keyings's state afterwards
  const char* counts;  // the stored placings afterwards
};

TEST(JudgingCardsDoubleKeyed, ACardCountsWhenTwoKeyingsAgree) {
  const std::string once = card_keyed_once(1011);
  const std::string verified = card_verified(1011);
  const struct {
    const char* why;
    std::vector<Keying> keyings;
    int logged;  // card log rows: the counted card's classes
  } cases[] = {
      {"two alike",
       {{{"1", "1234", "2", "4321"}, once, "keyed once", ""},
        {{"2", "4321", "1", "1234", "3", ""}, verified, "verified", "1:1234 2:4321"}},
       2},
      {"one digit differs, the third agrees with the first",
       {{{"1", "1234", "2", "4321"}, once, "keyed once", ""},
        {{"1", "1234", "2", "4312"}, card_keyings_differ(1011, {2}), "in dispute", ""},
        {{"1", "1234", "2", "4321"}, verified, "verified", "1:1234 2:4321"}},
       2},
      {"the third agrees with the second",
       {{{"1", "1234", "2", "4321"}, once, "keyed once", ""},
        {{"1", "2134", "2", "4312"}, card_keyings_differ(1011, {1, 2}), "in dispute", ""},
        {{"1", "2134", "2", "4312"}, verified, "verified", "1:2134 2:4312"}},
       2},
      {"a class left off differs",
       {{{"1", "1234", "2", "4321"}, once, "keyed once", ""},
        {{"1", "1234", "2", ""}, card_keyings_differ(1011, {2}), "in dispute", ""},
        {{"1", "1234", "3", "0"}, card_keyings_differ(1011, {2, 3}), "in dispute", ""},
        {{"3", "0", "1", "1234"}, verified, "verified", "1:1234 3:0"}},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    OpenContest contest;
    make_contestants_and_classes();
    ASSERT_EQ(save_double_keying("on"), "");
    EXPECT_EQ(fetch_double_keying(""), "on");
    int step = 0;
    for (const Keying& keying : c.keyings) {
      SCOPED_TRACE(++step);
      EXPECT_EQ(answer_of(save_judging_card, card("1011", keying.pairs)), keying.answer);
      EXPECT_EQ(fetch_card_keyings(""), fields({"1011", keying.state}));
      EXPECT_EQ(stored(1011), keying.counts);
    }
    EXPECT_EQ(keyings_waiting(), "0");
    // Only the counted card reaches the log.
    EXPECT_EQ(query_text("SELECT COUNT(*) FROM card_log;"), std::to_string(c.logged));
  }
}

TEST_F(JudgingCards, TheCardListingTellsWhereKeyingsDifferButNeverTheirPlacings) {
  ASSERT_EQ(save_double_keying("on"), "");
  exec_sql("INSERT INTO placings (class_id, contestant_no, placing, timestamp) "
           "VALUES (3, 1011, 3412, '2024-01-01 00:00:00');");
  EXPECT_EQ(fetch_judging_card("1011"), fields({"1", "", "", "2", "", "", "3", "3412", ""}));
  ASSERT_EQ(answer_of(save_judging_card, card("1011", {"1", "1234", "2", "4321"})),
            card_keyed_once(1011));
  // One keying: nothing differs yet, and its placings are not told.
  EXPECT_EQ(fetch_judging_card("1011"), fields({"1", "", "", "2", "", "", "3", "3412", ""}));
  ASSERT_EQ(answer_of(save_judging_card, card("1011", {"1", "1234", "2", "4231"})),
            card_keyings_differ(1011, {2}));
  EXPECT_EQ(fetch_judging_card("1011"), fields({"1", "", "", "2", "", "differ", "3", "3412", ""}));
  // Another card's keyings are its own.
  EXPECT_EQ(fetch_judging_card("1012"), fields({"1", "", "", "2", "", "", "3", "", ""}));
  EXPECT_TRUE(rejects_argument(fetch_judging_card, "x"));
}

TEST_F(JudgingCards, TurningDoubleKeyingOffCountsTheCardsKeyedOnceAndKeepsDisputes) {
  ASSERT_EQ(save_double_keying("on"), "");
  ASSERT_EQ(answer_of(save_judging_card, card("1011", {"1", "1234"})), card_keyed_once(1011));
  ASSERT_EQ(answer_of(save_judging_card, card("1012", {"1", "2134", "2", "0"})),
            card_keyed_once(1012));
  ASSERT_EQ(answer_of(save_judging_card, card("1013", {"1", "4321"})), card_keyed_once(1013));
  ASSERT_EQ(answer_of(save_judging_card, card("1013", {"1", "4312"})),
            card_keyings_differ(1013, {1}));
  EXPECT_EQ(fetch_card_keyings(""),
            fields({"1011", "keyed once", "1012", "keyed once", "1013", "in dispute"}));
  EXPECT_EQ(save_double_keying("off"), cards_now_counted(2));
  EXPECT_EQ(fetch_double_keying(""), "off");
  EXPECT_EQ(stored(1011), "1:1234");
  EXPECT_EQ(stored(1012), "1:2134 2:0");
  EXPECT_EQ(stored(1013), "");
  EXPECT_EQ(query_text("SELECT COUNT(*) FROM card_log WHERE address = '';"), "3");
  EXPECT_EQ(fetch_card_keyings(""), fields({"1013", "in dispute"}));
  // Keyed again, now once, the disputed card counts and waits no more.
  EXPECT_EQ(answer_of(save_judging_card, card("1013", {"1", "4321"})), "");
  EXPECT_EQ(stored(1013), "1:4321");
  EXPECT_EQ(fetch_card_keyings(""), "");
  // Nothing keyed once: nothing to say.
  EXPECT_EQ(save_double_keying("on"), "");
  EXPECT_EQ(save_double_keying("off"), "");
  EXPECT_EQ(cards_now_counted(1), "1 card keyed once now counts.");
}

TEST_F(JudgingCards, AVerifiedCardKeyedAgainOnceIsNoLongerVerified) {
  ASSERT_EQ(save_double_keying("on"), "");
  ASSERT_EQ(answer_of(save_judging_card, card("1011", {"1", "1234"})), card_keyed_once(1011));
  ASSERT_EQ(answer_of(save_judging_card, card("1011", {"1", "1234"})), card_verified(1011));
  // Keyed anew with double keying on, it waits again, counted as before.
  ASSERT_EQ(answer_of(save_judging_card, card("1011", {"1", "1234", "2", "2143"})),
            card_keyed_once(1011));
  EXPECT_EQ(fetch_card_keyings(""), fields({"1011", "keyed once"}));
  EXPECT_EQ(stored(1011), "1:1234");
  // Counted when double keying goes off, after one keying: not verified.
  ASSERT_EQ(save_double_keying("off"), cards_now_counted(1));
  EXPECT_EQ(stored(1011), "1:1234 2:2143");
  EXPECT_EQ(fetch_card_keyings(""), "");
  // Verified again, then keyed once with double keying off: not verified.
  ASSERT_EQ(save_double_keying("on"), "");
  ASSERT_EQ(answer_of(save_judging_card, card("1012", {"1", "1234"})), card_keyed_once(1012));
  ASSERT_EQ(answer_of(save_judging_card, card("1012", {"1", "1234"})), card_verified(1012));
  ASSERT_EQ(save_double_keying("off"), "");
  EXPECT_EQ(fetch_card_keyings(""), fields({"1012", "verified"}));
  ASSERT_EQ(answer_of(save_judging_card, card("1012", {"1", "2134"})).rfind("Contestant 1012", 0), 0u);
  ASSERT_EQ(answer_of(replace_judging_card, card("1012", {"1", "2134"})), "");
  EXPECT_EQ(fetch_card_keyings(""), "");
}

TEST_F(JudgingCards, TheSettingIsOnOrOff) {
  for (const char* wrong : {"", "yes", "1", "ON"})
    EXPECT_EQ(answer_of(save_double_keying, wrong), std::string("ERROR:") + kNotASwitch) << wrong;
  EXPECT_EQ(fetch_double_keying(""), "off");
}

TEST(JudgingCardsWithoutContest, EveryCommandSaysSo) {
  const struct {
    CommandHandler handler;
    std::string argument;
  } cases[] = {
      {save_judging_card, card("1011", {"1", "1234"})},
      {replace_judging_card, card("1011", {"1", "1234"})},
      {fetch_judging_card, "1011"},
      {fetch_card_keyings, ""},
      {fetch_double_keying, ""},
      {save_double_keying, "on"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(answer_of(c.handler, c.argument), std::string("ERROR:") + kNoContestOpen) << c.argument;
}

}  // namespace
