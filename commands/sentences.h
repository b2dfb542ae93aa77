// The sentences the argument reader refuses a field with, one for each kind
// of value, whichever command and whichever caller (the page or a phone) sent
// it. Plain sentences, without the "ERROR:" of a reply.
#pragma once

// A number that cannot be read, and an argument with too few or too many
// fields.
inline constexpr char kNotANumber[] = "A number in this request is not valid.";
inline constexpr char kNotAName[] =
    "A name cannot hold a tab, a line break or any other control character.";
inline constexpr char kNotAContestName[] = "This is not a valid contest name.";
inline constexpr char kContestNameWithSeparator[] =
    "A contest name cannot hold a slash, a backslash, a tab, a line break or any other control "
    "character.";
inline constexpr char kNotATeamType[] = "A team's type is either Team or Indiv.";
inline constexpr char kNotAPlacing[] = "Not a valid placing.";
inline constexpr char kNotCuts[] = "These are not valid cuts.";
inline constexpr char kNotAReasonsScore[] = "Not a valid reasons score.";
