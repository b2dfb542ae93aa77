#include "commands/rows.h"

#include "commands/field_list.h"

Row::Row(Command command) : command_(command), fields_(row_fields(command).size()) {}

std::string& Row::operator[](const char* field) { return fields_[row_position(command_, field)]; }

const std::string& Row::operator[](const char* field) const {
  return fields_[row_position(command_, field)];
}

std::string Row::text() const {
  std::string text;
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (i > 0) text += kFieldSeparator;
    text += fields_[i];
  }
  return text;
}

std::vector<Row> read_rows(Command command, const std::string& answer, bool* whole) {
  const std::vector<std::string> fields = split_listing(answer);
  const size_t width = row_fields(command).size();
  if (whole) *whole = width > 0 ? fields.size() % width == 0 : fields.empty();
  std::vector<Row> rows;
  if (width == 0) return rows;
  for (size_t start = 0; start + width <= fields.size(); start += width) {
    Row row(command);
    row.fields_.assign(fields.begin() + start, fields.begin() + start + width);
    rows.push_back(std::move(row));
  }
  return rows;
}
