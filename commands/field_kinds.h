// What each kind of field accepts. The rules are the ones the pages check
// before they send (ui/main/checks.js, the card pages), so the host refuses
// exactly what a page would not have sent.
#pragma once
#include <string>

#include "commands/commands.h"

// nullptr when `text` is a value of `kind`; otherwise the sentence that
// refuses it (commands/sentences.h):
//   Number           1 to 2147483647, digits only, no leading zero (kNotANumber)
//   Key              "none" or a Number (kNotANumber)
//   Name             no control character: below U+0020 or U+007F (kNotAName)
//   ContestName      one folder name: not empty, ".", ".." or absolute
//                    (kNotAContestName), and without / or \ or a control
//                    character (kContestNameWithSeparator)
//   TeamType         "Team" or "Indiv" (kNotATeamType)
//   Placing          "0", or the digits 1 to 4 each once (kNotAPlacing)
//   OfficialPlacing  the digits 1 to 4 each once (kNotAPlacing)
//   Cuts             three digits, 111 to 999 (kNotCuts)
//   Reasons          0 to 50, no leading zero (kNotAReasonsScore)
//   Integer          an optional "-" and digits within 32 bits (kNotANumber)
//   Text             anything
// Placing, OfficialPlacing, Cuts and Reasons are numbers first: a text with
// anything but digits in it, or more than nine of them, is refused with
// kNotANumber; the empty text with the kind's own sentence.
const char* kind_refusal(FieldKind kind, const std::string& text);

// True when `text` holds a control character: below U+0020 (U+001F, the
// field separator, among them) or U+007F.
bool has_control_character(const std::string& text);
