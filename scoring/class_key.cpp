#include "scoring/class_key.h"

#include <algorithm>
#include <array>

#include "commands/rows.h"
#include "scoring/placing_score.h"
#include "store/database.h"

namespace {

const char kScoredClassesSql[] =
    "SELECT id, placing, cuts FROM classes WHERE placing IS NOT NULL AND cuts IS NOT NULL ORDER BY id;";

}  // namespace

std::vector<ClassKeyRow> class_key(int official, int cuts) {
  std::array<int, 4> items = {1, 2, 3, 4};
  std::vector<ClassKeyRow> key;
  do {
    const int placing = items[0] * 1000 + items[1] * 100 + items[2] * 10 + items[3];
    key.push_back({placing, score_placing(placing, official, cuts)});
  } while (std::next_permutation(items.begin(), items.end()));
  std::stable_sort(key.begin(), key.end(), [](const ClassKeyRow& a, const ClassKeyRow& b) {
    return a.score != b.score ? a.score > b.score : a.placing < b.placing;
  });
  return key;
}

std::string fetch_class_keys(const std::string&) {
  Statement statement(kScoredClassesSql);
  Row row(Command::fetch_class_keys);
  std::string result;
  while (statement.step()) {
    row["class_id"] = std::to_string(statement.column_int(0));
    for (const ClassKeyRow& key_row : class_key(statement.column_int(1), statement.column_int(2))) {
      row["placing"] = std::to_string(key_row.placing);
      row["score"] = std::to_string(key_row.score);
      if (!result.empty()) result += kFieldSeparator;
      result += row.text();
    }
  }
  return result;
}
