// The handlers of every command commands/commands.def declares, by exact
// name, and the sentence each kind of failure gives (app/sentences.h).
#pragma once
#include <chrono>
#include <string>

#include "app/bridge.h"

// Called inside a catch block: the user's sentence for the exception being
// handled (an argument the reader refused, a closed contest, a number that
// cannot be read, a folder that cannot be made, a database failure).
// Rethrows any other exception.
std::string describe_command_failure();

// The longest any command may run: one still running then is interrupted
// and answers the sentence for CommandInterrupted, and the worker takes the
// next request.
constexpr std::chrono::milliseconds kCommandDeadline{10000};

// Wraps every command and batch of `table` so that each runs under a
// deadline of `limit` on the contest database.
void arm_command_deadlines(CommandTable& table, std::chrono::milliseconds limit = kCommandDeadline);

// Fills `table` with every page and card command of the declaration, each
// the function of the command's name, and describe_command_failure, each
// command under kCommandDeadline; called once, before the worker starts.
void initialize_functions(CommandTable& table);
