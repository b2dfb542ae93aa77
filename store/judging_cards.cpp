#include "store/judging_cards.h"

#include <map>
#include <optional>
#include <set>
#include <vector>

#include "commands/arguments.h"
#include "store/card_log.h"
#include "store/database.h"
#include "store/placings.h"
#include "store/sentences.h"

namespace {

const char kReadDoubleKeying[] = "SELECT double_keying FROM contest;";
const char kSetDoubleKeying[] = "UPDATE contest SET double_keying = ?;";
const char kStoredPlacing[] =
    "SELECT placing FROM placings WHERE class_id = ? AND contestant_no = ?;";
// The keyings waiting for one card, a row a class, oldest keying first.
const char kWaitingKeyings[] =
    "SELECT keying, class_id, placing FROM card_keyings WHERE contestant_no = ? "
    "ORDER BY keying, class_id;";
const char kNextKeying[] = "SELECT COALESCE(MAX(keying), 0) + 1 FROM card_keyings;";
const char kAddKeying[] =
    "INSERT INTO card_keyings (keying, contestant_no, class_id, placing, time) "
    "VALUES (?, ?, ?, ?, datetime('now', 'localtime'));";
const char kDropKeyings[] = "DELETE FROM card_keyings WHERE contestant_no = ?;";
const char kMarkVerified[] =
    "INSERT OR REPLACE INTO verified_cards (contestant_no, time) "
    "VALUES (?, datetime('now', 'localtime'));";
const char kUnmarkVerified[] = "DELETE FROM verified_cards WHERE contestant_no = ?;";
// The cards whose one keying waits, for turning double keying off.
const char kCardsKeyedOnce[] =
    "SELECT contestant_no FROM card_keyings GROUP BY contestant_no "
    "HAVING COUNT(DISTINCT keying) = 1 ORDER BY contestant_no;";

// A class differs where the card's keyings (when there are two or more)
// do not all hold it, or hold it with more than one placing.
const char kListJudgingCard[] =
    "WITH keyings AS (SELECT COUNT(DISTINCT keying) AS count FROM card_keyings "
    "WHERE contestant_no = ?1), "
    "by_class AS (SELECT class_id, COUNT(*) AS count, COUNT(DISTINCT placing) AS placings "
    "FROM card_keyings WHERE contestant_no = ?1 GROUP BY class_id) "
    "SELECT classes.id, placings.placing, "
    "CASE WHEN (SELECT count FROM keyings) >= 2 AND by_class.count IS NOT NULL AND "
    "(by_class.count != (SELECT count FROM keyings) OR by_class.placings > 1) "
    "THEN 'differ' ELSE '' END "
    "FROM classes LEFT JOIN placings ON placings.class_id = classes.id "
    "AND placings.contestant_no = ?1 "
    "LEFT JOIN by_class ON by_class.class_id = classes.id ORDER BY classes.id;";
const char kListCardKeyings[] =
    "SELECT contestant_no, CASE WHEN COUNT(DISTINCT keying) = 1 THEN 'keyed once' "
    "ELSE 'in dispute' END FROM card_keyings GROUP BY contestant_no "
    "UNION ALL SELECT contestant_no, 'verified' FROM verified_cards "
    "WHERE contestant_no NOT IN (SELECT contestant_no FROM card_keyings) ORDER BY 1;";

// A card's placings by class: the classes on it, in class order.
using Card = std::map<int, int>;

bool double_keying_on() {
  Statement read(kReadDoubleKeying);
  return read.step() && read.column_int(0) == 1;
}

// The card as sent: the classes with a placing, after the checks that
// need no file. Raises ArgumentRefused as the reader does; answers a
// sentence in `refusal` otherwise.
Card read_card(const Arguments& argument, Command command, std::string& refusal) {
  const auto class_field = command == Command::save_judging_card
                               ? arg::save_judging_card::class_id
                               : arg::replace_judging_card::class_id;
  const auto placing_field = command == Command::save_judging_card
                                 ? arg::save_judging_card::placing
                                 : arg::replace_judging_card::placing;
  Card card;
  std::set<int> classes;
  for (size_t i = 0; i < argument.repeats(); ++i) {
    const int class_id = argument.at(class_field, i);
    if (!classes.insert(class_id).second) {
      refusal = kClassTwiceOnCard;
      return Card();
    }
    if (const std::optional<int> placing = argument.at(placing_field, i)) card[class_id] = *placing;
  }
  if (card.empty()) refusal = kEmptyJudgingCard;
  return card;
}

// The classes of `card` whose stored placing for `contestant` is another.
std::vector<int> classes_holding_others(int contestant, const Card& card) {
  std::vector<int> classes;
  Statement stored(kStoredPlacing);
  for (const auto& [class_id, placing] : card) {
    stored.bind_int(1, class_id);
    stored.bind_int(2, contestant);
    if (stored.step() && stored.column_int(0) != placing) classes.push_back(class_id);
    stored.reset();
  }
  return classes;
}

// The keyings waiting for the contestant's card, oldest first.
std::vector<Card> waiting_keyings(int contestant) {
  std::vector<Card> keyings;
  Statement read(kWaitingKeyings);
  read.bind_int(1, contestant);
  int last = 0;
  while (read.step()) {
    if (keyings.empty() || read.column_int(0) != last) keyings.emplace_back();
    last = read.column_int(0);
    keyings.back()[read.column_int(1)] = read.column_int(2);
  }
  return keyings;
}

void add_keying(int contestant, const Card& card) {
  Statement next(kNextKeying);
  next.step();
  const int keying = next.column_int(0);
  Statement add(kAddKeying);
  for (const auto& [class_id, placing] : card) {
    add.bind_int(1, keying);
    add.bind_int(2, contestant);
    add.bind_int(3, class_id);
    add.bind_int(4, placing);
    add.step();
    add.reset();
  }
}

void run_for_contestant(const char* sql, int contestant) {
  Statement statement(sql);
  statement.bind_int(1, contestant);
  statement.step();
}

// The card's placings count: written, logged as the organiser's, and its
// waiting keyings dropped.
void count_card(int contestant, const Card& card) {
  for (const auto& [class_id, placing] : card) {
    put_keyed_placing(class_id, contestant, placing);
    add_card_log_entry(
        {"", "placing", contestant, class_id, std::to_string(placing), true, std::string()});
  }
  run_for_contestant(kDropKeyings, contestant);
}

// Classes where the keyings do not all agree, in class order.
std::vector<int> differing_classes(const std::vector<Card>& keyings) {
  std::set<int> classes;
  for (const Card& keying : keyings)
    for (const auto& entry : keying) classes.insert(entry.first);
  std::vector<int> differing;
  for (int class_id : classes) {
    std::set<std::optional<int>> values;
    for (const Card& keying : keyings) {
      const auto found = keying.find(class_id);
      values.insert(found == keying.end() ? std::nullopt : std::optional<int>(found->second));
    }
    if (values.size() > 1) differing.push_back(class_id);
  }
  return differing;
}

// A checked card with double keying on: it counts when it agrees with a
// keying that waits; otherwise it waits too.
std::string key_once_more(int contestant, const Card& card) {
  std::vector<Card> keyings = waiting_keyings(contestant);
  for (const Card& keying : keyings) {
    if (keying != card) continue;
    count_card(contestant, card);
    run_for_contestant(kMarkVerified, contestant);
    return card_verified(contestant);
  }
  add_keying(contestant, card);
  if (keyings.empty()) return card_keyed_once(contestant);
  keyings.push_back(card);
  return card_keyings_differ(contestant, differing_classes(keyings));
}

std::string key_card(Command command, const std::string& text, bool replace) {
  const Arguments argument = read_arguments(command, text);
  const int contestant = command == Command::save_judging_card
                             ? argument[arg::save_judging_card::contestant]
                             : argument[arg::replace_judging_card::contestant];
  std::string refusal;
  const Card card = read_card(argument, command, refusal);
  if (!refusal.empty()) return refusal;
  Transaction transaction;
  if (!parts_exist(0, contestant).second) return consistency_error(refusal::kNoSuchContestant);
  for (const auto& entry : card)
    if (!parts_exist(entry.first, contestant).first) return consistency_error(refusal::kNoSuchClass);
  const std::vector<int> others = classes_holding_others(contestant, card);
  if (!replace && !others.empty()) return card_holds_other_placings(contestant, others);
  try {
    std::string answer;
    if (double_keying_on()) {
      answer = key_once_more(contestant, card);
    } else {
      count_card(contestant, card);
      run_for_contestant(kUnmarkVerified, contestant);
    }
    transaction.commit();
    return answer;
  } catch (const DatabaseFailure& failure) {
    return change_error(failure, ChangeContext());
  }
}

}  // namespace

std::string save_judging_card(const std::string& fields) {
  return key_card(Command::save_judging_card, fields, false);
}

std::string replace_judging_card(const std::string& fields) {
  return key_card(Command::replace_judging_card, fields, true);
}

std::string fetch_judging_card(const std::string& contestant) {
  const Arguments argument = read_arguments(Command::fetch_judging_card, contestant);
  Statement listing(kListJudgingCard);
  listing.bind_int(1, argument[arg::fetch_judging_card::contestant]);
  return run_listing(listing, Command::fetch_judging_card);
}

std::string fetch_card_keyings(const std::string&) {
  Statement listing(kListCardKeyings);
  return run_listing(listing, Command::fetch_card_keyings);
}

std::string fetch_double_keying(const std::string&) {
  return double_keying_on() ? "on" : "off";
}

std::string save_double_keying(const std::string& on) {
  const bool turn_on = read_arguments(Command::save_double_keying, on)[arg::save_double_keying::on];
  Transaction transaction;
  int counted = 0;
  if (!turn_on) {
    std::vector<int> contestants;
    Statement once(kCardsKeyedOnce);
    while (once.step()) contestants.push_back(once.column_int(0));
    for (int contestant : contestants) {
      const std::vector<Card> keyings = waiting_keyings(contestant);
      if (keyings.size() != 1) continue;
      // Counted after one keying: no longer verified, whatever it was before.
      count_card(contestant, keyings.front());
      run_for_contestant(kUnmarkVerified, contestant);
      ++counted;
    }
  }
  Statement set(kSetDoubleKeying);
  set.bind_int(1, turn_on ? 1 : 0);
  set.step();
  transaction.commit();
  return counted > 0 ? cards_now_counted(counted) : std::string();
}
