#include "commands/field_kinds.h"

#include <gtest/gtest.h>

#include <string>

#include "commands/sentences.h"

namespace {

// Each kind against what a page or a card could send, and what it must not.
TEST(FieldKinds, EachKindAcceptsWhatThePagesSendAndRefusesTheRestWithItsSentence) {
  const struct {
    FieldKind kind;
    std::string text;
    const char* refusal;  // nullptr: accepted
  } cases[] = {
      {FieldKind::kNumber, "1", nullptr},
      {FieldKind::kNumber, "1011", nullptr},
      {FieldKind::kNumber, "2147483647", nullptr},
      {FieldKind::kNumber, "2147483648", kNotANumber},
      {FieldKind::kNumber, "99999999999", kNotANumber},
      {FieldKind::kNumber, "0", kNotANumber},
      {FieldKind::kNumber, "01011", kNotANumber},
      {FieldKind::kNumber, "", kNotANumber},
      {FieldKind::kNumber, " 1011", kNotANumber},
      {FieldKind::kNumber, "1011 ", kNotANumber},
      {FieldKind::kNumber, "+1011", kNotANumber},
      {FieldKind::kNumber, "-1011", kNotANumber},
      {FieldKind::kNumber, "12x", kNotANumber},
      {FieldKind::kNumber, "1011.0", kNotANumber},
      {FieldKind::kNumber, "none", kNotANumber},
      {FieldKind::kKey, "none", nullptr},
      {FieldKind::kKey, "1000", nullptr},
      {FieldKind::kKey, "None", kNotANumber},
      {FieldKind::kKey, "", kNotANumber},
      {FieldKind::kKey, "x1000", kNotANumber},
      {FieldKind::kName, "Ann", nullptr},
      {FieldKind::kName, "", nullptr},
      {FieldKind::kName, "Séniors ✓ <b>\"O'Brien\"</b>: a/b", nullptr},
      {FieldKind::kName, "Tab\there", kNotAName},
      {FieldKind::kName, "Line\nbreak", kNotAName},
      {FieldKind::kName, "Unit\x1fseparator", kNotAName},
      {FieldKind::kName, "Delete\x7f", kNotAName},
      {FieldKind::kContestName, "County Fair 2026 é", nullptr},
      {FieldKind::kContestName, "a.b", nullptr},
      {FieldKind::kContestName, "...", nullptr},
      {FieldKind::kContestName, "", kNotAContestName},
      {FieldKind::kContestName, ".", kNotAContestName},
      {FieldKind::kContestName, "..", kNotAContestName},
      {FieldKind::kContestName, "../escape", kNotAContestName},
      {FieldKind::kContestName, "a/../b", kNotAContestName},
      {FieldKind::kContestName, "a\\..\\b", kNotAContestName},
      {FieldKind::kContestName, "/abs", kNotAContestName},
      {FieldKind::kContestName, "\\abs", kNotAContestName},
      {FieldKind::kContestName, "a/b", kContestNameWithSeparator},
      {FieldKind::kContestName, "a\\b", kContestNameWithSeparator},
      {FieldKind::kContestName, "2024/Spring Show", kContestNameWithSeparator},
      {FieldKind::kContestName, "line\nbreak", kContestNameWithSeparator},
      {FieldKind::kContestName, std::string("nul\0byte", 8), kContestNameWithSeparator},
      {FieldKind::kContestName, "del\x7f", kContestNameWithSeparator},
      {FieldKind::kTeamType, "Team", nullptr},
      {FieldKind::kTeamType, "Indiv", nullptr},
      {FieldKind::kTeamType, "team", kNotATeamType},
      {FieldKind::kTeamType, "", kNotATeamType},
      {FieldKind::kPlacing, "0", nullptr},
      {FieldKind::kPlacing, "1234", nullptr},
      {FieldKind::kPlacing, "4321", nullptr},
      {FieldKind::kPlacing, "2413", nullptr},
      {FieldKind::kPlacing, "", kNotAPlacing},
      {FieldKind::kPlacing, "1123", kNotAPlacing},
      {FieldKind::kPlacing, "123", kNotAPlacing},
      {FieldKind::kPlacing, "12345", kNotAPlacing},
      {FieldKind::kPlacing, "0123", kNotAPlacing},
      {FieldKind::kPlacing, "00", kNotAPlacing},
      {FieldKind::kPlacing, "9999", kNotAPlacing},
      {FieldKind::kPlacing, "-0", kNotANumber},
      {FieldKind::kPlacing, "+1234", kNotANumber},
      {FieldKind::kPlacing, " 1234", kNotANumber},
      {FieldKind::kPlacing, "12.4", kNotANumber},
      {FieldKind::kPlacing, "abcd", kNotANumber},
      {FieldKind::kPlacing, std::string(300, '7'), kNotANumber},
      {FieldKind::kOfficialPlacing, "3142", nullptr},
      {FieldKind::kOfficialPlacing, "0", kNotAPlacing},
      {FieldKind::kOfficialPlacing, "1123", kNotAPlacing},
      {FieldKind::kOfficialPlacing, "12x34", kNotANumber},
      {FieldKind::kCuts, "111", nullptr},
      {FieldKind::kCuts, "253", nullptr},
      {FieldKind::kCuts, "120", nullptr},
      {FieldKind::kCuts, "999", nullptr},
      {FieldKind::kCuts, "110", kNotCuts},
      {FieldKind::kCuts, "105", kNotCuts},
      {FieldKind::kCuts, "099", kNotCuts},
      {FieldKind::kCuts, "1000", kNotCuts},
      {FieldKind::kCuts, "25", kNotCuts},
      {FieldKind::kCuts, "", kNotCuts},
      {FieldKind::kCuts, "12a", kNotANumber},
      {FieldKind::kReasons, "0", nullptr},
      {FieldKind::kReasons, "7", nullptr},
      {FieldKind::kReasons, "10", nullptr},
      {FieldKind::kReasons, "50", nullptr},
      {FieldKind::kReasons, "51", kNotAReasonsScore},
      {FieldKind::kReasons, "99", kNotAReasonsScore},
      {FieldKind::kReasons, "100", kNotAReasonsScore},
      {FieldKind::kReasons, "05", kNotAReasonsScore},
      {FieldKind::kReasons, "00", kNotAReasonsScore},
      {FieldKind::kReasons, "", kNotAReasonsScore},
      {FieldKind::kReasons, "-1", kNotANumber},
      {FieldKind::kReasons, "5.0", kNotANumber},
      {FieldKind::kReasons, "fifty", kNotANumber},
      {FieldKind::kReasons, "4294967296", kNotANumber},
      {FieldKind::kInteger, "0", nullptr},
      {FieldKind::kInteger, "-12", nullptr},
      {FieldKind::kInteger, "2147483647", nullptr},
      {FieldKind::kInteger, "-2147483648", nullptr},
      {FieldKind::kInteger, "2147483648", kNotANumber},
      {FieldKind::kInteger, "", kNotANumber},
      {FieldKind::kInteger, "-", kNotANumber},
      {FieldKind::kText, "", nullptr},
      {FieldKind::kText, "anything \x01 at all", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    SCOPED_TRACE(c.text);
    const char* refusal = kind_refusal(c.kind, c.text);
    EXPECT_EQ(refusal ? std::string(refusal) : "accepted", c.refusal ? c.refusal : "accepted");
  }
}

}  // namespace
