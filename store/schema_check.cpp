#include "store/schema_check.h"

#include <algorithm>
#include <cctype>

#include "store/database.h"
#include "store/migrations.h"

namespace {

const char kSchemaObjects[] = "SELECT type, name, tbl_name, sql FROM sqlite_schema;";
const char kUserVersion[] = "PRAGMA user_version;";
const char kMemory[] = ":memory:";

std::string single_spaced(const std::string& sql) {
  std::string out;
  bool space = false;
  for (char c : sql) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

// A name as an SQL identifier, whatever it holds.
std::string quoted(const std::string& name) {
  std::string out = "\"";
  for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// A pragma, not the table-valued pragma_table_info: a file's own table of
// that name would stand in for the function.
std::vector<std::string> columns_of(ContestDatabase& database, const std::string& table) {
  const std::string sql = "PRAGMA main.table_info(" + quoted(table) + ");";
  Statement info(database, sql.c_str());
  std::vector<std::string> columns;
  while (info.step()) {
    std::string row = "column|" + table;
    for (int c = 0; c < info.column_count(); ++c)
      row += "|" + (info.column_is_null(c) ? std::string("<NULL>") : info.column_text(c));
    columns.push_back(row);
  }
  return columns;
}

}  // namespace

std::vector<std::string> read_layout(ContestDatabase& database) {
  std::vector<std::string> objects;
  std::vector<std::string> tables;
  Statement schema(database, kSchemaObjects);
  while (schema.step()) {
    objects.push_back(schema.column_text(0) + "|" + schema.column_text(1) + "|" +
                      schema.column_text(2) + "|" + single_spaced(schema.column_text(3)));
    if (schema.column_text(0) == "table") tables.push_back(schema.column_text(1));
  }
  std::sort(objects.begin(), objects.end());
  std::sort(tables.begin(), tables.end());
  for (const std::string& table : tables) {
    std::vector<std::string> columns = columns_of(database, table);
    objects.insert(objects.end(), columns.begin(), columns.end());
  }
  return objects;
}

std::vector<std::string> expected_layout(int version) {
  ContestDatabase memory;
  if (!memory.open(kMemory)) throw DatabaseFailure("No in-memory database for the layout");
  for (const char* script : layout_scripts(version))
    if (!memory.execute_script(script)) throw DatabaseFailure("The layout script failed");
  return read_layout(memory);
}

int read_schema_version(ContestDatabase& database) {
  Statement version(database, kUserVersion);
  if (!version.step()) throw DatabaseFailure("No user version");
  return version.column_int(0);
}

FileLayout check_file_layout(ContestDatabase& database, int* version) {
  *version = read_schema_version(database);
  if (*version > kSchemaVersion) return FileLayout::kNewer;
  if (*version < 0) return FileLayout::kUnknown;
  const std::vector<std::string> layout = read_layout(database);
  for (int variant = 0; variant < layout_variants(*version); ++variant)
    if (layout == expected_layout(*version + variant)) return FileLayout::kKnown;
  return FileLayout::kUnknown;
}
