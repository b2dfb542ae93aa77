// The key of a class: every placing a contestant could hand in, with the
// placing score it earns against the class's official placing and cuts.
#pragma once
#include <string>
#include <vector>

struct ClassKeyRow {
  int placing;  // four digits, the items 1 to 4 each once
  int score;    // score_placing(placing, official, cuts)
};

// The 24 orders of the items 1 to 4, each scored with score_placing against
// `official` and `cuts` exactly as the scoring pass scores them; highest
// score first, equal scores by the lower placing first. Pure; any integers
// are accepted (see score_placing for what unusual values mean).
std::vector<ClassKeyRow> class_key(int official, int cuts);

// Command, no argument. Answers the key of every class that has both an
// official placing and cuts, in one FieldList of fetch_class_keys rows
// "class id, placing, placing score": the classes by id, each with its 24
// rows in class_key's order; "" when no class has both. Reads only; raises
// DatabaseNotOpen with no contest open.
std::string fetch_class_keys(const std::string& ignored);
