#include "store/entries.h"

#include "commands/arguments.h"

std::string delete_entry(ArgumentField<FieldKind::kKey, Presence::kRequired> field, const char* sql,
                         const std::string& argument, const char* still_needed) {
  const std::optional<int> key = read_arguments(field.command, argument)[field];
  if (!key) return std::string();
  Statement statement(sql);
  statement.bind_int(1, *key);
  return run_change(statement, ChangeContext("", still_needed));
}

void bind_optional_int(Statement& statement, int index, const std::optional<int>& value) {
  if (value)
    statement.bind_int(index, *value);
  else
    statement.bind_null(index);
}

void bind_optional_text(Statement& statement, int index, const std::optional<std::string>& value) {
  if (value)
    statement.bind_text(index, *value);
  else
    statement.bind_null(index);
}
