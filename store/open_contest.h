// Which contest is open: what a page loaded after the open needs to show it.
#pragma once
#include <string>

// Command, argument ignored. Answers the open contest's stored name, or ""
// when no contest is open (or its file holds no contest row). Reads only;
// raises DatabaseFailure when the name cannot be read.
std::string fetch_open_contest(const std::string& ignored);
