// Every sentence the card commands answer a phone with. A refused write
// answers "false", U+001F and one of the reasons below (or the argument
// reader's, commands/sentences.h), which the card log keeps too.
#pragma once

inline constexpr char kNoContestForCards[] = "ERROR:A contest is not open.";
// The sentence a phone sees for a missing or wrong judges' code, and what a
// Reasons Card command answers then (the card server turns it into a 403).
inline constexpr char kJudgesCodeSentence[] = "Enter the judges' code from the contest office.";
inline constexpr char kJudgesCodeRefused[] = "ERROR:Enter the judges' code from the contest office.";
// A look-up whose one row did not come: the file failed.
inline constexpr char kNoLookupRow[] =
    "ERROR:Database problem. Restart the application if the problem persists.";

// Why a write was refused, as the phone shows it and the log keeps it.
inline constexpr char kCardNoSuchContestant[] = "There is no contestant with this number.";
inline constexpr char kCardNoSuchClass[] = "There is no class with this number.";
inline constexpr char kCardNoPlacingYet[] = "There is no placing yet for this contestant and class.";
inline constexpr char kCardReasonsStored[] =
    "A reasons score is already stored for this contestant and class.";
inline constexpr char kCardPlacingStoredOther[] =
    "A placing is already stored for this contestant and class. See the contest office if this "
    "is not yours.";
// The stored placing's digits stand between the two.
inline constexpr char kCardPlacingStoredYours[] = "A placing is already stored for this class: ";
inline constexpr char kCardPlacingStoredYoursEnd[] = ". See the contest office if this is not yours.";
// Refused although nothing the file holds explains it (a write raced past).
inline constexpr char kCardNotStored[] = "The card could not be stored.";
