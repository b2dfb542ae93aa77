#include "store/judges_code.h"

#include <random>

#include "store/database.h"

namespace {

// Keeps a code that is there; a file without one gets `?`.
const char kInsertIfEmpty[] = "INSERT OR IGNORE INTO judges_code (id, code) VALUES (1, ?);";
const char kReplaceCode[] = "INSERT OR REPLACE INTO judges_code (id, code) VALUES (1, ?);";
const char kReadCode[] = "SELECT code FROM judges_code WHERE id = 1;";

constexpr int kCodeDigits = 6;

void store_code(const char* sql, const std::string& code) {
  Statement statement(sql);
  statement.bind_text(1, code);
  statement.step();
}

}  // namespace

std::string make_judges_code() {
  std::random_device source;
  std::uniform_int_distribution<int> digit(0, 9);
  std::string code;
  for (int i = 0; i < kCodeDigits; ++i) code += static_cast<char>('0' + digit(source));
  return code;
}

void ensure_judges_code() {
  store_code(kInsertIfEmpty, make_judges_code());
}

std::string fetch_judges_code(const std::string&) {
  Statement read(kReadCode);
  return read.step() ? read.column_text(0) : std::string();
}

bool is_judges_code(const std::string& text) {
  std::string code;
  try {
    code = fetch_judges_code("");
  } catch (const DatabaseFailure&) {
    return false;
  }
  return !code.empty() && text == code;
}

std::string renew_judges_code(const std::string&) {
  std::string code = make_judges_code();
  store_code(kReplaceCode, code);
  return code;
}
