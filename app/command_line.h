// A program's command line read from one table of options, with --help,
// --version and usage errors answered the same way by every program.
#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// "1.2.0": the version this build was made as (the project's version in
// CMakeLists.txt, its one place).
std::string version_number();
// "Ringtally Zuzu 1.2.0": the product and its version, as --version prints it.
std::string version_text();

struct CommandLineOption {
  std::string name;        // "--desktop"
  std::string value_name;  // "DIR"; empty for an option that takes no value
  std::string help;        // one sentence for --help
  // Takes the value ("" for an option without one). Returns "" when it is
  // taken, or the sentence that says why it is refused.
  std::function<std::string(const std::string& value)> take;
};

struct CommandLineSpec {
  std::string program;  // "ringtally-host"
  std::string summary;  // what the program does, one sentence
  std::vector<CommandLineOption> options;
};

enum class CommandLineAction { kRun, kShowHelp, kShowVersion, kUsageError };

// Reads `args` (the arguments after the program's name) left to right,
// handing each option's value to its `take`. "--help" and "--version" stop
// the reading where they stand. kUsageError, with a sentence in `error`, for
// an option the table lacks, a missing value or a value `take` refuses.
CommandLineAction parse_command_line(const CommandLineSpec& spec, const std::vector<std::string>& args,
                                     std::string* error);

// "Usage: PROGRAM [--option VALUE]... [--help] [--version]", one line.
std::string usage_line(const CommandLineSpec& spec);
// The usage line, the summary and one line per option, as help2man reads it.
std::string help_text(const CommandLineSpec& spec);

// Parses `args` and answers what is not a run: the help text or the version
// line on `out` (returns 0); "PROGRAM: sentence" and the usage line on
// `err` (returns 2). Returns -1 when the program should run.
int answer_command_line(const CommandLineSpec& spec, const std::vector<std::string>& args, FILE* out, FILE* err);

// A port option's value: a decimal number from 0 to 65535, nothing else.
bool parse_port_option(const std::string& text, int* port);
