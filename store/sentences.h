// Every sentence the store answers with, as the page shows it after
// "Error: " (the "ERROR:" marks a reply as a refusal; commands/sentences.h
// has the argument reader's).
#pragma once
#include <string>
#include <vector>

// ---- Changes the file refused or could not take.
inline constexpr char kConsistencyError[] = "ERROR:A data consistency check prevented this action.";
// A change the file system refused (disk full, read-only folder, I/O error).
inline constexpr char kWriteError[] =
    "ERROR:The contest file could not be written. Check that the disk has free space and that "
    "the contest folder can be written to.";

// kConsistencyError with the rule that refused: "...prevented this action:
// the team still has contestants." `reason` is one of those below.
inline std::string consistency_error(const std::string& reason) {
  std::string sentence = kConsistencyError;
  sentence.back() = ':';
  return sentence + " " + reason;
}

// Why the schema refused a change: each of its triggers and constraints.
// "%s" stands for the name being saved.
namespace refusal {
inline constexpr char kDivisionNameTaken[] = "a division named %s is already in the contest.";
inline constexpr char kTeamNameTaken[] = "a team named %s is already in this division.";
inline constexpr char kContestantNameTaken[] = "a contestant named %s is already in the contest.";
inline constexpr char kClassTypeNameTaken[] = "a class type named %s is already in the contest.";
inline constexpr char kClassNameTaken[] = "a class named %s is already in the contest.";
inline constexpr char kPlacingTaken[] = "a placing is already stored for this contestant and class.";
inline constexpr char kNumberTaken[] = "an entry with this number is already in the contest.";
inline constexpr char kEmptyName[] = "a name cannot be empty.";
inline constexpr char kValueMissing[] = "a value this entry needs is missing.";
inline constexpr char kWrongType[] = "a value of this entry is not of the type its column keeps.";
inline constexpr char kDivisionLimit[] = "a contest has at most nine divisions.";
inline constexpr char kOneRowOnly[] = "the contest file keeps only one of these.";
inline constexpr char kNotACardLogRow[] =
    "the card log keeps only placing and reasons cards, stored or refused.";
inline constexpr char kTeamLimit[] = "a division has at most 99 teams.";
inline constexpr char kContestantLimit[] = "a team has at most nine contestants.";
inline constexpr char kTeamNeedsTeamSize[] =
    "a team of type Team needs a division with a team size.";
inline constexpr char kTeamSizeInUse[] =
    "the division's team size stays while the division has teams of type Team.";
// Refused by a foreign key: what a change of that statement still needs or
// still has.
inline constexpr char kNoSuchDivision[] = "there is no division with this number.";
inline constexpr char kNoSuchTeam[] = "there is no team with this number.";
inline constexpr char kNoSuchClassType[] = "there is no class type with this number.";
inline constexpr char kNoSuchClass[] = "there is no class with this number.";
inline constexpr char kNoSuchContestant[] = "there is no contestant with this number.";
inline constexpr char kDivisionHasTeams[] = "the division still has teams.";
inline constexpr char kTeamHasContestants[] = "the team still has contestants.";
inline constexpr char kContestantHasPlacings[] = "the contestant still has placings.";
inline constexpr char kClassTypeHasClasses[] = "the class type still has classes.";
inline constexpr char kClassHasPlacings[] = "the class still has placings.";
// Judging cards waiting for their second keying hold on to their
// contestant and their classes.
inline constexpr char kContestantHasKeyings[] =
    "the contestant's judging card is still waiting for its second keying.";
inline constexpr char kClassHasKeyings[] =
    "the class is still on a judging card waiting for its second keying.";
inline constexpr char kClassTwiceOnKeying[] = "a keying of a judging card holds each class once.";
inline constexpr char kNotAContestSetting[] = "the contest keeps only settings that are on or off.";
// Not the schema's, but refused the same way: reasons need their placing.
inline constexpr char kNoPlacingForReasons[] =
    "there is no placing yet for this contestant and class.";
inline constexpr char kRoomsOutOfRange[] = "a class is dealt into 1 to 9 reasons rooms.";
inline constexpr char kSeedOutOfRange[] = "a reasons rooms seed is a number from 1 to 999999.";
}  // namespace refusal

// ---- Setup and placings.
inline constexpr char kContestantLimitReached[] = "ERROR:The contestant limit has been reached.";
inline constexpr char kCutsWithoutPlacing[] =
    "ERROR:Enter the official placing together with the cuts.";
inline constexpr char kPlacingWithoutCuts[] =
    "ERROR:Enter the cuts together with the official placing.";

// ---- Judging cards keyed on the page (Card Entry).
inline constexpr char kEmptyJudgingCard[] = "ERROR:Enter at least one placing on the card.";
inline constexpr char kClassTwiceOnCard[] = "ERROR:A class can stand only once on a card.";

// "1012", "1012 and 1015", "1012, 1013 and 1015".
inline std::string number_list(const std::vector<int>& numbers) {
  std::string list;
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) list += i + 1 == numbers.size() ? " and " : ", ";
    list += std::to_string(numbers[i]);
  }
  return list;
}
// "class 3", "classes 3 and 5", "classes 2, 3 and 5".
inline std::string class_list(const std::vector<int>& classes) {
  return (classes.size() == 1 ? "class " : "classes ") + number_list(classes);
}
inline std::string card_holds_other_placings(int contestant, const std::vector<int>& classes) {
  return "Contestant " + std::to_string(contestant) + " already has another placing in " +
         class_list(classes) + ". Compare it with the card, then replace it or correct the card.";
}
inline std::string card_keyed_once(int contestant) {
  return "The card of contestant " + std::to_string(contestant) +
         " is keyed once. It counts once it has been keyed a second time.";
}
inline std::string card_verified(int contestant) {
  return "The card of contestant " + std::to_string(contestant) +
         " is verified: two keyings agree, and it counts.";
}
inline std::string card_keyings_differ(int contestant, const std::vector<int>& classes) {
  return "The keyings of the card of contestant " + std::to_string(contestant) + " differ in " +
         class_list(classes) + ". Check the paper card and key it once more.";
}
inline std::string cards_now_counted(int count) {
  return count == 1 ? "1 card keyed once now counts."
                    : std::to_string(count) + " cards keyed once now count.";
}

// ---- Reasons rooms and their sheets.
inline constexpr char kRoomsNotOneToNine[] = "ERROR:The number of rooms must be from 1 to 9.";
inline constexpr char kSheetWithoutScores[] = "ERROR:Enter at least one reasons score.";
inline constexpr char kSheetNamesContestantTwice[] =
    "ERROR:A contestant has two reasons scores on this sheet. Enter one score per contestant.";
// A sheet of which nothing was saved: `unplaced` have no placing in the
// class, `unknown` are numbers of no contestant, in the sheet's order.
inline std::string sheet_refused(int class_id, const std::vector<int>& unplaced,
                                 const std::vector<int>& unknown) {
  std::string sentence = "ERROR:No reasons score was saved.";
  if (!unplaced.empty())
    sentence += std::string(unplaced.size() == 1 ? " Contestant " : " Contestants ") +
                number_list(unplaced) + (unplaced.size() == 1 ? " has" : " have") +
                " no placing in class " + std::to_string(class_id) +
                ", and a reasons score needs one.";
  if (!unknown.empty())
    sentence += std::string(unknown.size() == 1 ? " There is no contestant "
                                                : " There are no contestants ") +
                number_list(unknown) + ".";
  return sentence;
}

// ---- Contest files.
inline constexpr char kNotAContest[] = "ERROR:This file is not a contest database.";
inline constexpr char kUnknownLayout[] =
    "ERROR:This file is not a Ringtally Zuzu contest, or another program has changed it, so it "
    "was not opened.";
inline constexpr char kNewerVersion[] =
    "ERROR:This contest file was written by a newer version of Ringtally Zuzu.";
inline constexpr char kOneContestAtATime[] =
    "ERROR:A contest is already open, and only one contest can be open at a time. To open "
    "another contest, close Ringtally Zuzu and start it again.";
inline constexpr char kCannotWriteContest[] =
    "ERROR:The contest file cannot be written. Check that the contest folder and its file can be "
    "written to.";
inline constexpr char kPragmaNotSet[] = "ERROR:Pragma could not be set.";
inline constexpr char kBusyTimeoutNotSet[] = "ERROR:Pragma busy timeout could not be set.";
inline constexpr char kContestNameUnread[] = "ERROR:Contest name could not be retrieved.";
inline constexpr char kContestExists[] = "ERROR:This contest already exists on your desktop.";
inline constexpr char kCannotOpenDatabase[] =
    "ERROR:Critical failure, the database could not be opened.";
inline constexpr char kCannotInitializeDatabase[] =
    "ERROR:Critical failure, the database could not be initialized.";
inline constexpr char kCannotInitializeContest[] = "ERROR:The contest could not be initialized.";

// ---- Backups.
inline constexpr char kBackupFolderNotFull[] =
    "ERROR:The backup folder must be given as a full path.";
inline constexpr char kNoFolderChooser[] =
    "ERROR:A folder can be chosen only from the application window.";
inline std::string backup_folder_not_found(const std::string& folder) {
  return "ERROR:No backup was made, because the folder " + folder +
         " could not be found. Check that it exists and that the USB stick is plugged in.";
}
inline std::string backup_not_written(const std::string& folder) {
  return "ERROR:The backup could not be written to the folder " + folder +
         ". Check that the disk has free space and that the folder can be written to.";
}
