#include "store/entries.h"

#include <algorithm>

const char kControlCharacterInName[] =
    "ERROR:A name cannot hold a tab, a line break or any other control character.";

bool has_control_character(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const unsigned char byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

std::string delete_entry(const char* sql, const std::string& argument) {
  if (is_none(argument)) return std::string();
  int key = read_int(argument);
  Statement statement(sql);
  statement.bind_int(1, key);
  return run_change(statement);
}

std::optional<int> optional_int_field(const std::vector<std::string>& fields, size_t count) {
  if (fields.size() != count) return std::nullopt;
  return read_int(fields[count - 1]);
}

std::optional<std::string> optional_text_field(const std::vector<std::string>& fields, size_t count) {
  if (fields.size() != count) return std::nullopt;
  return fields[count - 1];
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
