// A command's answer as rows with fields by name, as commands/commands.def
// declares them: for the host code that writes an answer field by field
// rather than from SQL, and for the code that reads one back.
#pragma once
#include <string>
#include <vector>

#include "commands/commands.h"

class Row {
 public:
  // A row of `command`, every field empty.
  explicit Row(Command command);
  // The field of that name. Raises std::logic_error for a name the row does
  // not declare.
  std::string& operator[](const char* field);
  const std::string& operator[](const char* field) const;
  // The fields in their declared order, as a FieldList, and one by one.
  std::string text() const;
  const std::vector<std::string>& fields() const { return fields_; }

 private:
  friend std::vector<Row> read_rows(Command command, const std::string& answer, bool* whole);
  Command command_;
  std::vector<std::string> fields_;
};

// The whole rows of `answer`, an answer of `command` ("" is no rows). When
// fields are left over that make no whole row, they are not read and
// `*whole` (when given) is set false; otherwise true.
std::vector<Row> read_rows(Command command, const std::string& answer, bool* whole = nullptr);
