// Class types and classes, addressed by id. A class carries the official
// placing and cuts, stored together or not at all; every save of a class
// moves its timestamp, which makes the scoring pass rescore its placings.
//
// Arguments and rows are the fields commands/commands.def declares. A
// refused change answers kConsistencyError with the rule that refused it and
// writes nothing; an update or delete of an id no row has answers "". Raise
// DatabaseNotOpen with no contest open, and ArgumentRefused for an argument
// the declaration does not allow.
#pragma once
#include <string>

std::string save_class_type(const std::string& fields);
// By id.
std::string fetch_class_types(const std::string& ignored);
// The id, or "none" (answers "" without touching the database).
std::string delete_class_type(const std::string& id);
// The official placing and cuts are stored together or not at all (an update
// without them clears them): cuts without a placing store nothing and answer
// kCutsWithoutPlacing, a placing without cuts kPlacingWithoutCuts.
std::string save_class(const std::string& fields);
// By id; an empty placing and cuts when the class has none.
std::string fetch_classes(const std::string& ignored);
std::string delete_class(const std::string& id);  // as delete_class_type
