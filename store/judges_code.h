// The judges' code: six random digits kept in the contest file, which a
// Reasons Card must send before it may read a placing or store a score, so
// a contestant's phone can do neither. One code per contest, in a table of
// its own.
#pragma once
#include <string>

// Six decimal digits ("000000" to "999999"), drawn from std::random_device.
std::string make_judges_code();

// Gives the contest a fresh code when its judges_code table (made by the
// file's layout) holds none; leaves an existing code as it is. Raises
// DatabaseNotOpen, and DatabaseFailure when the code cannot be stored.
void ensure_judges_code();

// True when `text` is exactly the contest's code. False for anything else,
// a file without a code included. Raises DatabaseNotOpen.
bool is_judges_code(const std::string& text);

// Command: argument ignored. The contest's code. Raises DatabaseNotOpen with
// no contest open.
std::string fetch_judges_code(const std::string& ignored);

// Command: argument ignored. Replaces the code with a fresh one and answers
// it; a phone holding the old code is refused from then on. Raises
// DatabaseNotOpen, and DatabaseFailure when the file cannot be written.
std::string renew_judges_code(const std::string& ignored);
