#include "store/refusals.h"

#include "store/sentences.h"

namespace {

// The engine's messages for the schema's rules (store/schema.cpp,
// store/migrations.cpp), and the reason each gives.
struct Rule {
  const char* message;
  const char* reason;
};
const Rule kRules[] = {
    {"UNIQUE constraint failed: divisions.name", refusal::kDivisionNameTaken},
    {"UNIQUE constraint failed: teams.division_no, teams.name", refusal::kTeamNameTaken},
    {"UNIQUE constraint failed: contestants.name", refusal::kContestantNameTaken},
    {"UNIQUE constraint failed: class_types.name", refusal::kClassTypeNameTaken},
    {"UNIQUE constraint failed: classes.name", refusal::kClassNameTaken},
    {"UNIQUE constraint failed: placings.class_id, placings.contestant_no", refusal::kPlacingTaken},
    {"CHECK constraint failed: name != ''", refusal::kEmptyName},
    {"CHECK constraint failed: id < 10", refusal::kDivisionLimit},
    {"CHECK constraint failed: id = 1", refusal::kOneRowOnly},
    {"CHECK constraint failed: kind IN ('placing', 'reasons')", refusal::kNotACardLogRow},
    {"CHECK constraint failed: outcome IN ('stored', 'refused')", refusal::kNotACardLogRow},
    {"Team number limit reached in this division.", refusal::kTeamLimit},
    {"Cannot create Team when division team_size is null.", refusal::kTeamNeedsTeamSize},
    {"Cannot update to Team when division team_size is null.", refusal::kTeamNeedsTeamSize},
    {"Cannot set team_size to null when Team entries exist.", refusal::kTeamSizeInUse},
    {"Contestant number limit reached in this team.", refusal::kContestantLimit},
};

// Messages that begin alike for every column they name: the numbers and
// ids the file gives out, the values every row needs, the STRICT types.
const Rule kRulesByStart[] = {
    {"UNIQUE constraint failed: ", refusal::kNumberTaken},
    {"NOT NULL constraint failed: ", refusal::kValueMissing},
    {"cannot store ", refusal::kWrongType},
};

const char kForeignKey[] = "FOREIGN KEY constraint failed";
const char kNamePlace[] = "%s";
const char kNamedPlace[] = "named %s";
const char kUnnamed[] = "of that name";

std::string with_name(const std::string& reason, const std::string& name) {
  std::string text = reason;
  const size_t named = text.find(kNamedPlace);
  if (name.empty() && named != std::string::npos)
    return text.replace(named, sizeof kNamedPlace - 1, kUnnamed);
  const size_t place = text.find(kNamePlace);
  if (place != std::string::npos) text.replace(place, sizeof kNamePlace - 1, name);
  return text;
}

}  // namespace

std::string refusal_reason(const std::string& message, const ChangeContext& context) {
  if (message == kForeignKey) {
    const char* link = context.broken_link ? context.broken_link() : nullptr;
    return link ? link : "";
  }
  for (const Rule& rule : kRules)
    if (message == rule.message) return with_name(rule.reason, context.name);
  for (const Rule& rule : kRulesByStart)
    if (message.rfind(rule.message, 0) == 0) return rule.reason;
  return "";
}
