#include "store/open_contest.h"

#include "store/database.h"

namespace {

const char kOpenContestName[] = "SELECT name FROM contest LIMIT 1;";

}  // namespace

std::string fetch_open_contest(const std::string&) {
  if (!contest_database().is_open()) return std::string();
  Statement statement(kOpenContestName);
  return statement.step() ? statement.column_text(0) : std::string();
}
