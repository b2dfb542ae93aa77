// Every sentence the store answers with, as the page shows it after
// "Error: " (the "ERROR:" marks a reply as a refusal; commands/sentences.h
// has the argument reader's).
#pragma once
#include <string>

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
// Not the schema's, but refused the same way: reasons need their placing.
inline constexpr char kNoPlacingForReasons[] =
    "there is no placing yet for this contestant and class.";
}  // namespace refusal

// ---- Setup and placings.
inline constexpr char kContestantLimitReached[] = "ERROR:The contestant limit has been reached.";
inline constexpr char kCutsWithoutPlacing[] =
    "ERROR:Enter the official placing together with the cuts.";
inline constexpr char kPlacingWithoutCuts[] =
    "ERROR:Enter the cuts together with the official placing.";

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
