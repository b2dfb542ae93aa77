#include "store/reasons_rooms.h"

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "commands/arguments.h"
#include "commands/field_kinds.h"
#include "commands/rows.h"
#include "commands/sentences.h"
#include "store/database.h"
#include "store/placings.h"
#include "store/sentences.h"

namespace {

const char kReadDraw[] = "SELECT rooms, seed FROM reasons_rooms WHERE class_id = ?;";
const char kStoreDraw[] =
    "INSERT INTO reasons_rooms (class_id, rooms, seed) VALUES (?, ?, ?) "
    "ON CONFLICT (class_id) DO UPDATE SET rooms = excluded.rooms, seed = excluded.seed;";
// Every contestant, numbers ascending (the order the seed shuffles), with
// what is stored for them in the class.
const char kSheetContestants[] =
    "SELECT c.number, c.name, p.placing, p.reasons_score FROM contestants AS c "
    "LEFT JOIN placings AS p ON p.contestant_no = c.number AND p.class_id = ? "
    "ORDER BY c.number;";

// The separators of a sheet's scores: "1011=45,1012=38".
constexpr char kPairSeparator = ',';
constexpr char kScoreSeparator = '=';

uint64_t splitmix64(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Uniform in [0, bound): the few smallest values, which would favour the
// low remainders, are drawn again.
uint64_t below(uint64_t& state, uint64_t bound) {
  const uint64_t favoured = (0 - bound) % bound;  // 2^64 mod bound
  uint64_t x = splitmix64(state);
  while (x < favoured) x = splitmix64(state);
  return x % bound;
}

struct Draw {
  int rooms;
  int seed;
};

std::optional<Draw> stored_draw(int class_id) {
  Statement read(kReadDraw);
  read.bind_int(1, class_id);
  if (!read.step()) return std::nullopt;
  return Draw{read.column_int(0), read.column_int(1)};
}

std::string store_draw(int class_id, const Draw& draw) {
  Statement store(kStoreDraw);
  store.bind_int(1, class_id);
  store.bind_int(2, draw.rooms);
  store.bind_int(3, draw.seed);
  return run_change(store, ChangeContext("", refusal::kNoSuchClass));
}

// Stores the draw of `class_id` with `rooms` and the seed `pick` gives for
// the class's stored draw, if any.
template <typename Pick>
std::string deal_class(int class_id, int rooms, Pick pick) {
  if (rooms > kMaxReasonsRooms) return kRoomsNotOneToNine;
  return store_draw(class_id, Draw{rooms, pick(stored_draw(class_id))});
}

// The text up to `separator` from `start`, moving `start` past it.
std::string next_part(const std::string& text, size_t& start, char separator) {
  const size_t end = std::min(text.find(separator, start), text.size());
  std::string part = text.substr(start, end - start);
  start = end + 1;
  return part;
}

// A field of a sheet's scores, checked as its kind.
int read_kind(FieldKind kind, const std::string& text) {
  if (const char* refusal = kind_refusal(kind, text)) throw ArgumentRefused(refusal);
  return std::stoi(text);
}

std::vector<SheetReasons> read_sheet_scores(const std::string& text) {
  std::vector<SheetReasons> scores;
  for (size_t start = 0; start <= text.size() && !text.empty();) {
    const std::string pair = next_part(text, start, kPairSeparator);
    const size_t mark = pair.find(kScoreSeparator);
    if (mark == std::string::npos) throw ArgumentRefused(kNotANumber);
    scores.push_back({read_kind(FieldKind::kNumber, pair.substr(0, mark)),
                      read_kind(FieldKind::kReasons, pair.substr(mark + 1))});
  }
  return scores;
}

}  // namespace

std::vector<int> shuffle_by_seed(std::vector<int> numbers, uint64_t seed) {
  uint64_t state = seed;
  for (size_t i = numbers.size(); i > 1; --i) std::swap(numbers[i - 1], numbers[below(state, i)]);
  return numbers;
}

std::vector<RoomPlace> deal_rooms(const std::vector<int>& shuffled, int rooms) {
  std::vector<RoomPlace> places;
  for (size_t i = 0; i < shuffled.size(); ++i)
    places.push_back(
        {shuffled[i], static_cast<int>(i % rooms) + 1, static_cast<int>(i / rooms) + 1});
  return places;
}

int draw_reasons_seed() {
  std::random_device source;
  return std::uniform_int_distribution<int>(1, kMaxReasonsSeed)(source);
}

std::string save_reasons_rooms(const std::string& argument) {
  namespace field = arg::save_reasons_rooms;
  const Arguments read = read_arguments(Command::save_reasons_rooms, argument);
  return deal_class(read[field::class_id], read[field::rooms],
                    [](const std::optional<Draw>& stored) {
                      return stored ? stored->seed : draw_reasons_seed();
                    });
}

std::string shuffle_reasons_rooms(const std::string& argument) {
  namespace field = arg::shuffle_reasons_rooms;
  const Arguments read = read_arguments(Command::shuffle_reasons_rooms, argument);
  return deal_class(read[field::class_id], read[field::rooms],
                    [](const std::optional<Draw>& stored) {
                      int seed = draw_reasons_seed();
                      while (stored && seed == stored->seed) seed = draw_reasons_seed();
                      return seed;
                    });
}

std::string fetch_reasons_sheets(const std::string& argument) {
  const int class_id =
      read_arguments(Command::fetch_reasons_sheets, argument)[arg::fetch_reasons_sheets::class_id];
  const std::optional<Draw> draw = stored_draw(class_id);
  if (!draw) return std::string();
  Statement listing(kSheetContestants);
  listing.bind_int(1, class_id);
  std::vector<int> numbers;
  std::map<int, Row> rows;
  while (listing.step()) {
    const int number = listing.column_int(0);
    Row row(Command::fetch_reasons_sheets);
    row["seed"] = std::to_string(draw->seed);
    row["rooms"] = std::to_string(draw->rooms);
    row["contestant"] = std::to_string(number);
    row["contestant_name"] = listed_text(listing.column_text(1));
    row["placing"] = listing.column_text(2);
    row["reasons"] = listing.column_text(3);
    numbers.push_back(number);
    rows.emplace(number, std::move(row));
  }
  std::vector<RoomPlace> places = deal_rooms(shuffle_by_seed(numbers, draw->seed), draw->rooms);
  std::stable_sort(places.begin(), places.end(),
                   [](const RoomPlace& a, const RoomPlace& b) { return a.room < b.room; });
  std::string result;
  for (const RoomPlace& place : places) {
    Row& row = rows.at(place.contestant);
    row["room"] = std::to_string(place.room);
    row["order"] = std::to_string(place.order);
    if (!result.empty()) result += kFieldSeparator;
    result += row.text();
  }
  return result;
}

std::string save_reasons_sheet(const std::string& argument) {
  namespace field = arg::save_reasons_sheet;
  const Arguments read = read_arguments(Command::save_reasons_sheet, argument);
  const int class_id = read[field::class_id];
  const std::vector<SheetReasons> scores = read_sheet_scores(read[field::scores]);
  if (scores.empty()) return kSheetWithoutScores;
  std::set<int> named;
  for (const SheetReasons& score : scores)
    if (!named.insert(score.contestant).second) return kSheetNamesContestantTwice;
  return store_sheet_reasons(class_id, scores);
}
