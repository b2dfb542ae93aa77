#include "store/classes.h"

#include <optional>

#include "commands/arguments.h"
#include "store/database.h"
#include "store/entries.h"
#include "store/sentences.h"

namespace {

const char kInsertClassType[] = "INSERT INTO class_types (name) VALUES (?);";
const char kUpdateClassType[] = "UPDATE class_types SET name = ? WHERE id = ?;";
const char kListClassTypes[] = "SELECT id, name FROM class_types ORDER BY id;";
const char kDeleteClassType[] = "DELETE FROM class_types WHERE id = ?;";

const char kInsertClass[] =
    "INSERT INTO classes (type_id, name, placing, cuts, timestamp) "
    "VALUES (?, ?, ?, ?, datetime('now', 'localtime'));";
const char kUpdateClass[] =
    "UPDATE classes SET type_id = ?, name = ?, placing = ?, cuts = ?, "
    "timestamp = datetime('now', 'localtime') WHERE id = ?;";
const char kListClasses[] =
    "SELECT classes.id, class_types.name AS type_name, classes.name, classes.placing, "
    "classes.cuts FROM classes JOIN class_types ON classes.type_id = class_types.id "
    "ORDER BY classes.id;";
const char kDeleteClass[] = "DELETE FROM classes WHERE id = ?;";

struct ClassEntry {
  int type_id;
  std::string name;
  std::optional<int> placing;
  std::optional<int> cuts;
};

void bind_class(Statement& statement, const ClassEntry& entry) {
  statement.bind_int(1, entry.type_id);
  statement.bind_text(2, entry.name);
  bind_optional_int(statement, 3, entry.placing);
  bind_optional_int(statement, 4, entry.cuts);
}

}  // namespace

std::string save_class_type(const std::string& argument) {
  namespace field = arg::save_class_type;
  const Arguments type = read_arguments(Command::save_class_type, argument);
  const std::string name = type[field::name];
  const std::optional<int> key = type[field::key];
  if (!key) {
    Statement insert(kInsertClassType);
    insert.bind_text(1, name);
    return run_change(insert, ChangeContext(name, nullptr));
  }
  Statement update(kUpdateClassType);
  update.bind_text(1, name);
  update.bind_int(2, *key);
  return run_change(update, ChangeContext(name, nullptr));
}

std::string fetch_class_types(const std::string&) {
  Statement listing(kListClassTypes);
  return run_listing(listing, Command::fetch_class_types);
}

std::string delete_class_type(const std::string& id) {
  return delete_entry(arg::delete_class_type::id, kDeleteClassType, id,
                      refusal::kClassTypeHasClasses);
}

std::string save_class(const std::string& argument) {
  namespace field = arg::save_class;
  const Arguments saved = read_arguments(Command::save_class, argument);
  const ClassEntry entry{saved[field::type], saved[field::name], saved[field::placing],
                         saved[field::cuts]};
  // Either half alone cannot be scored, and storing the class without it
  // would silently drop what the organiser typed.
  if (entry.cuts && !entry.placing) return kCutsWithoutPlacing;
  if (entry.placing && !entry.cuts) return kPlacingWithoutCuts;
  const ChangeContext context(entry.name, refusal::kNoSuchClassType);
  const std::optional<int> key = saved[field::key];
  if (!key) {
    Statement insert(kInsertClass);
    bind_class(insert, entry);
    return run_change(insert, context);
  }
  Statement update(kUpdateClass);
  bind_class(update, entry);
  update.bind_int(5, *key);
  return run_change(update, context);
}

std::string fetch_classes(const std::string&) {
  Statement listing(kListClasses);
  return run_listing(listing, Command::fetch_classes);
}

std::string delete_class(const std::string& id) {
  return delete_entry(arg::delete_class::id, kDeleteClass, id, refusal::kClassHasPlacings);
}
