// The four commands behind the phone cards. Arguments and rows are the
// fields commands/commands.def declares: the Placing Card's look-up gets
// contestant number, class id; its write gets the phone's address (the
// socket's peer, put first by the card server), contestant number, class id,
// placing. The Reasons Card's two requests get the address, the judges' code
// the phone sent (put second by the server), then contestant number, class
// id and, for the write, the reasons score. Every write, stored or refused,
// is recorded in the card log, with why it was refused; so is a Reasons
// Card look-up refused for its code.
//
// A Reasons Card request without the contest's judges' code is refused
// before anything else is read or stored: it answers kJudgesCodeRefused,
// which the card server turns into a 403.
//
// The card API is open to the whole contest network, so every field is
// checked by the argument reader (commands/arguments.h) as the card pages
// check it: contestant and class are Numbers, a placing is "0" or the digits
// 1 to 4 each once, a reasons score is 0 to 50 without sign or leading zero.
// An argument that fails, or has too few or too many fields, makes a write
// answer "false" and the reader's sentence, and a look-up raise
// ArgumentRefused, touching nothing.
//
// A write answers "true" when stored; "false", U+001F and a sentence saying
// why when refused (no such contestant, no such class, a placing or reasons
// score already stored, no placing yet, a value a card does not send); a
// bare "false" without a contest or when the file cannot be written. A
// stored placing's digits are named only to the address the log says stored
// it; any other phone hears that one is stored. The sentences are in
// cards/sentences.h.
#pragma once
#include <string>
#include <vector>

#include "cards/sentences.h"

// Contestant name, U+001F, class name; an unknown number gives an empty name.
// kNoContestForCards without a contest.
std::string fetch_card_names(const std::string& fields);

// Address, code, contestant, class. With the right code as fetch_card_names,
// plus the stored placing (empty when none); else kJudgesCodeRefused.
std::string fetch_card_names_and_placing(const std::string& argument);
// Address, contestant, class, placing. Inserts the placing once per
// contestant and class: "true", else "false" and why (see above).
// With a contest open the write is logged in the same transaction, so
// "true" means both the placing and its log row are in the file.
std::string save_card_placing(const std::string& argument);
// Address, code, contestant, class, reasons score. With the right code sets
// the reasons score of an existing placing that has none yet: "true" only
// when a row changed, else "false" and why; kJudgesCodeRefused without the
// code. Logged as save_card_placing.
std::string save_card_reasons(const std::string& argument);

// Batches of the two writes, for card requests that waited in the queue one
// behind the other: one answer per argument, each exactly what the single
// command would have answered had they run in turn, and all of them stored
// and logged in one transaction. When that transaction fails part-way (a
// full disk), nothing of it is kept and each write runs again on its own.
std::vector<std::string> save_card_placing_batch(const std::vector<std::string>& arguments);
std::vector<std::string> save_card_reasons_batch(const std::vector<std::string>& arguments);
